; lit.vso: a vertex shader for the plain declaration (v0 position, v3 normal, v7 texture
; coordinates), lit by the scene's first light through the registers meshes and materials
; fill: c0-c3 the transposed world matrix, c16-c19 transposed world x view x projection, c28
; the eye (w = 1), c30 the first light's direction (w = 0), c31 its colour x the material's
; diffuse, c41 emissive + ambient x scene ambient, c43.x the material's vs_ctrl1 track, which
; brightens the surface by the light's colour.
vs.1.1
m4x4 oPos, v0, c16          ; clip-space position
m3x3 r0.xyz, v3, c0         ; normal in world space
dp3 r0.w, r0, r0            ; normalised
rsq r0.w, r0.w
mul r0.xyz, r0, r0.w
dp3 r1.w, c30, c30          ; the light's direction, normalised
rsq r1.w, r1.w
mul r1.xyz, c30, r1.w
dp3 r1.x, r0, -r1           ; facing the light
max r1.x, r1.x, c30.w       ; c30.w is 0: no light from behind
mul r2, c31, r1.x           ; the light's share
mov r3.x, c43.x             ; the pulse
mad r2, c31, r3.x, r2       ; adds the light's colour once more at its height
add oD0, r2, c41            ; plus emissive and ambient
mov oT0.xy, v7              ; texture coordinates as given
