// State blocks on the GL device: recording leaves the device alone, applying replays.
#include "platform/d3d8/device.h"
#include "tests/unit/platform/d3d8/gl_device_fixture.h"

namespace d3d8test {
namespace {

// Adds nothing to GlDeviceTest; the tests use its device, drawQuad and pixel helpers.
class StateBlockTest : public GlDeviceTest {};

TEST_F(StateBlockTest, ReplaysTheRecordedStatesAndDrawsWithThem)
{
    IDirect3DTexture8* red = solidTexture(0xFFFF0000);
    // Between BeginStateBlock and EndStateBlock, the Set calls are recorded instead of being
    // applied.
    ASSERT_EQ(device->BeginStateBlock(), D3D_OK);
    device->SetTexture(0, red);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetRenderState(D3DRS_TEXTUREFACTOR, 0x11111111);
    device->SetRenderState(D3DRS_TEXTUREFACTOR, 0x22222222);  // the last value wins
    const D3DVIEWPORT8 viewport{0, 0, 32, 32, 0.0f, 1.0f};
    device->SetViewport(&viewport);
    DWORD token = 0;
    // The token names the block in the later Apply, Capture and Delete calls.
    ASSERT_EQ(device->EndStateBlock(&token), D3D_OK);
    red->Release();  // the block keeps the texture alive

    // Nothing was applied while recording.
    DWORD value = 0;
    device->GetRenderState(D3DRS_TEXTUREFACTOR, &value);
    // The texture factor still holds its default of 0xFFFFFFFF, not either recorded value.
    EXPECT_EQ(value, 0xFFFFFFFFu);
    IDirect3DBaseTexture8* bound = nullptr;
    device->GetTexture(0, &bound);
    EXPECT_EQ(bound, nullptr);
    // With no texture bound, the quad shows its own green vertex colour.
    drawQuad(0, 0, 64, 64, 0xFF00FF00);
    EXPECT_EQ(pixel(40, 40) & 0xFFFFFF, 0x00FF00u);

    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    // Applying the block replays the texture, both stage states, the last texture factor and the
    // 32 by 32 viewport.
    ASSERT_EQ(device->ApplyStateBlock(token), D3D_OK);
    device->GetRenderState(D3DRS_TEXTUREFACTOR, &value);
    EXPECT_EQ(value, 0x22222222u);
    drawQuad(0, 0, 64, 64, 0xFF00FF00);
    // Inside the viewport, the bound texture's red replaces the green vertex colour.
    EXPECT_EQ(pixel(10, 10) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(pixel(40, 40) & 0xFFFFFF, 0u);  // outside the recorded viewport

    device->SetTexture(0, nullptr);
    EXPECT_EQ(device->DeleteStateBlock(token), D3D_OK);
    // Once the block is deleted, its token is refused by both calls.
    EXPECT_EQ(device->ApplyStateBlock(token), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->DeleteStateBlock(token), D3DERR_INVALIDCALL);
}

TEST_F(StateBlockTest, MisusedCallsAreRefused)
{
    DWORD token = 0;
    EXPECT_EQ(device->EndStateBlock(&token), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->ApplyStateBlock(0xFFFFFFFF), D3DERR_INVALIDCALL);
    ASSERT_EQ(device->BeginStateBlock(), D3D_OK);
    EXPECT_EQ(device->BeginStateBlock(), D3DERR_INVALIDCALL);
    // A null out pointer is refused, and recording goes on, since the next EndStateBlock succeeds.
    EXPECT_EQ(device->EndStateBlock(nullptr), D3DERR_INVALIDCALL);
    ASSERT_EQ(device->EndStateBlock(&token), D3D_OK);
    EXPECT_EQ(device->ApplyStateBlock(token), D3D_OK);  // an empty block is valid
}

// Capture replaces the recorded 10 with the current 20. Applying after the value is set to 30
// restores 20.
TEST_F(StateBlockTest, CaptureTakesTheCurrentValues)
{
    ASSERT_EQ(device->BeginStateBlock(), D3D_OK);
    device->SetRenderState(D3DRS_ALPHAREF, 10);
    DWORD token = 0;
    ASSERT_EQ(device->EndStateBlock(&token), D3D_OK);
    device->SetRenderState(D3DRS_ALPHAREF, 20);
    ASSERT_EQ(device->CaptureStateBlock(token), D3D_OK);
    device->SetRenderState(D3DRS_ALPHAREF, 30);
    device->ApplyStateBlock(token);
    DWORD value = 0;
    device->GetRenderState(D3DRS_ALPHAREF, &value);
    EXPECT_EQ(value, 20u);
}

TEST_F(StateBlockTest, ProgramsAreCachedByState)
{
    // programCount belongs to the concrete GL device, not the D3D8 interface, so the cast is
    // needed.
    auto* glDevice = dynamic_cast<d3d8::Device*>(device);
    ASSERT_NE(glDevice, nullptr);
    drawQuad(0, 0, 4, 4, 0xFFFFFFFF);
    // The count after the first draw is the baseline; the tests that follow compare against it.
    const std::size_t first = glDevice->programCount();
    device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
    drawQuad(0, 0, 4, 4, 0xFFFFFFFF);
    // Turning on the alpha test is a state that needs a new program.
    EXPECT_EQ(glDevice->programCount(), first + 1);
    // Back to the first state: the first program is reused.
    device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    drawQuad(0, 0, 4, 4, 0xFF00FF00);
    EXPECT_EQ(glDevice->programCount(), first + 1);
    // The reused program still draws correctly.
    EXPECT_EQ(pixel(1, 1) & 0xFFFFFF, 0x00FF00u);
    // States that only feed uniforms make no new program.
    device->SetRenderState(D3DRS_TEXTUREFACTOR, 0x80808080);
    drawQuad(0, 0, 4, 4, 0xFF00FF00);
    EXPECT_EQ(glDevice->programCount(), first + 1);
}

}  // namespace
}  // namespace d3d8test
