; lit.vso: a vertex shader for the plain declaration (v0 position, v3 normal, v7 texture
; coordinates), lit by the scene's first light through the registers materials fill:
; c20-c23 transposed world x view x projection, c24-c27 transposed world, c30 the first
; light's direction (w = 0), c31 its colour x the material's diffuse, c41 emissive + ambient.
vs.1.1
m4x4 oPos, v0, c20          ; clip-space position
m3x3 r0.xyz, v3, c24        ; normal in world space
dp3 r0.w, r0, r0            ; normalised
rsq r0.w, r0.w
mul r0.xyz, r0, r0.w
dp3 r1.x, r0, -c30          ; facing the light
max r1.x, r1.x, c30.w       ; c30.w is 0: no light from behind
mul r2, c31, r1.x           ; the light's share
add oD0, r2, c41            ; plus emissive and ambient
mov oT0.xy, v7              ; texture coordinates as given
