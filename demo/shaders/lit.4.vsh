; lit.4.vso: lit.vso for skinned meshes of up to four bones, with the skinned declaration (v0
; position, v1 the blend weights of bones 0-2, v3 normal, v7 texture coordinates). The
; registers: c0-c15 the four bone matrices, transposed (a bone the mesh lacks is the
; identity), c20-c23 transposed view x projection, c28.w = 1, c30 and c31 the first light's
; direction and colour x diffuse, c41 emissive + ambient x scene ambient, c43.x vs_ctrl1.
; Bone 3 takes what the three weights leave, as vertex blending does.
vs.1.1
dp3 r5.x, v1, c28.w         ; w0 + w1 + w2
add r5.x, c28.w, -r5.x      ; the last bone's weight
m4x3 r0.xyz, v0, c0         ; the position, blended over the bones
mul r0.xyz, r0, v1.x
m4x3 r1.xyz, v0, c4
mad r0.xyz, r1, v1.y, r0
m4x3 r1.xyz, v0, c8
mad r0.xyz, r1, v1.z, r0
m4x3 r1.xyz, v0, c12
mad r0.xyz, r1, r5.x, r0
mov r0.w, c28.w
m4x4 oPos, r0, c20          ; clip-space position
m3x3 r2.xyz, v3, c0         ; the normal, blended the same way
mul r2.xyz, r2, v1.x
m3x3 r1.xyz, v3, c4
mad r2.xyz, r1, v1.y, r2
m3x3 r1.xyz, v3, c8
mad r2.xyz, r1, v1.z, r2
m3x3 r1.xyz, v3, c12
mad r2.xyz, r1, r5.x, r2
dp3 r2.w, r2, r2            ; normalised
rsq r2.w, r2.w
mul r2.xyz, r2, r2.w
dp3 r1.w, c30, c30          ; the light's direction, normalised
rsq r1.w, r1.w
mul r1.xyz, c30, r1.w
dp3 r1.x, r2, -r1           ; facing the light
max r1.x, r1.x, c30.w       ; c30.w is 0: no light from behind
mul r3, c31, r1.x           ; the light's share
mov r4.x, c43.x             ; the pulse
mad r3, c31, r4.x, r3
add oD0, r3, c41            ; plus emissive and ambient
mov oT0.xy, v7              ; texture coordinates as given
