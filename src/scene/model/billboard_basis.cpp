// The camera-facing basis that sprites, particles and beams share.
#include "scene/model/mesh_object.h"

BillboardBasis billboardBasis { D3DXVECTOR3(1.0f, 0.0f, 0.0f), D3DXVECTOR3(0.0f, -1.0f, 0.0f),
    D3DXVECTOR3(0.0f, 0.0f, -1.0f) };

void computeBillboardBasis(const D3DXMATRIX& view)
{
    D3DXMATRIX inverse;
    // A view that cannot be inverted keeps the last basis.
    if (!D3DXMatrixInverse(&inverse, nullptr, &view))
        return;
    const D3DXVECTOR3 right(1.0f, 0.0f, 0.0f), down(0.0f, -1.0f, 0.0f), toward(0.0f, 0.0f, -1.0f);
    D3DXVec3TransformNormal(&billboardBasis.right, &right, &inverse);
    D3DXVec3TransformNormal(&billboardBasis.down, &down, &inverse);
    D3DXVec3TransformNormal(&billboardBasis.towardViewer, &toward, &inverse);
}
