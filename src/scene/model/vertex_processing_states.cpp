// The six vertex-processing blocks: software or hardware processing as the display context
// chose it for each kind of geometry, and the vertex blend count of skinned meshes.
#include "display/display_context.h"
#include "scene/model/mesh_object.h"
#include "services/singletons.h"

VertexProcessingStates& VertexProcessingStates::instance()
{
    static VertexProcessingStates states;
    return states;
}

void VertexProcessingStates::record()
{
    struct Block {
        DWORD usage;
        D3DVERTEXBLENDFLAGS blend;
    };
    const Block blocks[6] = {
        { displayContext->usageVP, D3DVBF_DISABLE }, // rigid, fixed function
        { displayContext->usageVP2, D3DVBF_DISABLE }, // one bone
        { displayContext->usageVP2, D3DVBF_1WEIGHTS }, // two bones
        { displayContext->usageVP4, D3DVBF_2WEIGHTS }, // three bones
        { displayContext->usageVP4, D3DVBF_3WEIGHTS }, // four bones
        { displayContext->usageShaderVP, D3DVBF_DISABLE }, // vertex shaders
    };
    for (const Block& block : blocks) {
        beginBlock();
        // The usage values carry the software-processing bit of the buffers they go with.
        d3dDevice->SetRenderState(
            D3DRS_SOFTWAREVERTEXPROCESSING, (block.usage & D3DUSAGE_SOFTWAREPROCESSING) != 0 ? 1 : 0);
        d3dDevice->SetRenderState(D3DRS_VERTEXBLEND, block.blend);
        endBlock();
    }
}
