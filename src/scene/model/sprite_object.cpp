// Sprites: quads at the object's world position that always face the viewer, spun in the
// view plane by the x euler angle of their track.
#include "scene/model/mesh_object.h"

#include "common/identity_matrix.h"
#include "services/singletons.h"

#include <array>

void SpriteObject::draw()
{
    d3dDevice->SetTransform(D3DTS_WORLD, &identityMatrix);
    const D3DXVECTOR3& toward = billboardBasis.towardViewer;
    D3DXVECTOR3 r = billboardBasis.right * halfWidth;
    D3DXVECTOR3 d = billboardBasis.down * halfHeight;
    const float angle = tm.lastAngle;
    if (angle != 0.0f) {
        D3DXMATRIX spin;
        D3DXMatrixRotationAxis(&spin, &toward, angle);
        D3DXVec3TransformNormal(&r, &r, &spin);
        D3DXVec3TransformNormal(&d, &d, &spin);
    }
    // Only the position of the track counts: its rotation and scale neither turn nor size
    // the quad.
    const D3DXVECTOR3 p = worldPosition();
    const std::array<SceneVertex, 4> quad { { { p - r - d, toward, 0.0f, 0.0f },
        { p + r - d, toward, 1.0f, 0.0f }, { p - r + d, toward, 0.0f, 1.0f },
        { p + r + d, toward, 1.0f, 1.0f } } };
    VertexProcessingStates::instance().apply(0);
    d3dDevice->SetVertexShader(plainMeshFvf);
    d3dDevice->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad.data(), sizeof(SceneVertex));
}
