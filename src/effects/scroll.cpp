// "Scroll": a text file of the data archive as white lines scrolling upward on a twisted
// ribbon in perspective. The text is laid out once; pages of 512 x 512 texels are rendered
// into render-target textures on demand, at most three at a time (the page in view and its
// neighbours), and reused as the text moves on. The page textures are the effect's only
// device resources: release drops them and the next render renders the pages in view again,
// with every line they hold (lines above an earlier page are not lost).
#include "common/text_failure.h"
#include "data/data_archive.h"
#include "effects/effect_catalogue.h"
#include "effects/effect_kind.h"
#include "effects/effect_parameters.h"
#include "effects/scroll_ribbon.h"
#include "effects/scroll_text.h"
#include "platform/d3dx8/d3dx8.h"
#include "resources/render_target_library.h"
#include "services/singletons.h"
#include "timeline/effect.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr std::size_t pagesKept = 3;

ID3DXFont* createScrollFont()
{
    LOGFONT logFont{};
    logFont.lfHeight = 40;
    logFont.lfWeight = FW_NORMAL;
    logFont.lfCharSet = EASTEUROPE_CHARSET;
    std::strcpy(logFont.lfFaceName, "Verdana");
    ID3DXFont* font = nullptr;
    if (FAILED(D3DXCreateFontIndirect(d3dDevice, &logFont, &font)))
        raiseFailure("Unable to create font");
    return font;
}

// A missing file gives no text.
std::string fetchText(const std::string& name)
{
    std::vector<std::uint8_t> bytes;
    if (dataArchive)
        dataArchive->fetch(name, bytes);
    return std::string(bytes.begin(), bytes.end());
}

struct ScrollPage {
    float index;  // a whole number: the page holds the text's rows 512 * index onwards
    IDirect3DTexture8* texture;
};

class Scroll final : public Effect {
public:
    explicit Scroll(const CommandArguments& arguments) : parameters(readParameters<ScrollParameters>(arguments))
    {
        font = createScrollFont();
        lines = layoutScrollText(*font, fetchText(parameters.textFile));
        pages.reserve(pagesKept);
        spare.reserve(pagesKept);
    }

    ~Scroll() override
    {
        release();
        font->Release();
    }

    void render(std::int32_t elapsed) override;

    void release() override
    {
        for (const ScrollPage& page : pages)
            page.texture->Release();
        pages.clear();
    }

private:
    void updatePages(float position);
    IDirect3DTexture8* pageTexture();
    bool renderPage(const ScrollPage& page);
    void drawPages(float position, const D3DVIEWPORT8& viewport);

    ID3DXFont* font = nullptr;
    std::vector<ScrollLine> lines;
    std::vector<ScrollPage> pages;
    std::vector<ScrollPage> spare;  // pages left behind, reused within one update
    RibbonVertices ribbon{};
    // The third parameter, unused, is read and kept; it changes nothing.
    ScrollParameters parameters;
};

void Scroll::render(std::int32_t elapsed)
{
    // A target that names no slot, or a slot without surfaces, is never drawn into: selecting
    // it would leave a page texture bound as the render target.
    if (!renderTargetLibrary || target < 0 || std::size_t(target) >= renderTargetLibrary->count())
        return;
    const TargetEntry& entry = renderTargetLibrary->entry(std::size_t(target));
    if (!entry.colourSurface)
        return;
    // Pages scrolled: 512 page pixels per unit, the text starting just below the view. The
    // product wraps as a 32-bit integer would.
    const auto pixels = static_cast<std::int32_t>(static_cast<std::uint32_t>(parameters.speed) * static_cast<std::uint32_t>(elapsed));
    const float position = float(pixels) * 1.953125e-6f - 1.05f;
    updatePages(position);
    drawPages(position, entry.viewport);
}

// Pages more than 1.5 pages behind the position make way for the pages that follow the last
// one. The list is filled up to three on every frame, so that a page whose texture could not
// be created or rendered is tried again on the next frame.
void Scroll::updatePages(float position)
{
    std::size_t behind = 0;
    while (behind < pages.size() && position - pages[behind].index >= 1.5f)
        ++behind;
    spare.assign(pages.begin(), pages.begin() + std::ptrdiff_t(behind));
    pages.erase(pages.begin(), pages.begin() + std::ptrdiff_t(behind));

    while (pages.size() < pagesKept) {
        float index = std::floor(position);
        if (!pages.empty())
            index = pages.back().index + 1.0f;
        else if (position - index < 0.5f)
            index -= 1.0f;
        IDirect3DTexture8* texture = pageTexture();
        if (!texture)
            break;
        // A texture whose surface cannot be got would show nothing, or, reused, the text of the
        // page it held before: it is dropped and the page made again on the next frame.
        const ScrollPage page{index, texture};
        if (!renderPage(page)) {
            texture->Release();
            break;
        }
        pages.push_back(page);
    }
    for (const ScrollPage& page : spare)
        page.texture->Release();
    spare.clear();
}

IDirect3DTexture8* Scroll::pageTexture()
{
    if (!spare.empty()) {
        IDirect3DTexture8* texture = spare.back().texture;
        spare.pop_back();
        return texture;
    }
    UINT width = scrollPageSize, height = scrollPageSize, levels = 1;
    D3DFORMAT format = D3DFMT_A4R4G4B4;
    D3DXCheckTextureRequirements(d3dDevice, &width, &height, &levels, D3DUSAGE_RENDERTARGET, &format, D3DPOOL_DEFAULT);
    IDirect3DTexture8* texture = nullptr;
    if (FAILED(d3dDevice->CreateTexture(width, height, levels, D3DUSAGE_RENDERTARGET, format, D3DPOOL_DEFAULT,
                                        &texture)))
        return nullptr;
    return texture;
}

// Transparent black with the page's lines in white; a line crossing the page's bottom edge is
// drawn again, in its lower part, on the next page. False when the page's surface cannot be got.
bool Scroll::renderPage(const ScrollPage& page)
{
    IDirect3DSurface8* surface = nullptr;
    if (FAILED(page.texture->GetSurfaceLevel(0, &surface)))
        return false;
    IDirect3DDevice8* device = d3dDevice;
    device->SetRenderTarget(surface, nullptr);
    device->SetRenderState(D3DRS_ZENABLE, 0);
    device->SetRenderState(D3DRS_ZWRITEENABLE, 0);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 0.0f, 0);
    const int top = static_cast<int>(page.index) * scrollPageSize;
    for (const ScrollLine& line : linesOnPage(lines, top)) {
        RECT rect{line.rect.left, line.rect.top - top, line.rect.right, line.rect.bottom - top};
        font->DrawTextA(line.text.c_str(), static_cast<INT>(line.text.size()), &rect, DT_SINGLELINE, 0xFFFFFFFF);
    }
    device->SetRenderState(D3DRS_ZENABLE, 1);
    device->SetRenderState(D3DRS_ZWRITEENABLE, 1);
    surface->Release();
    return true;
}

void Scroll::drawPages(float position, const D3DVIEWPORT8& viewport)
{
    IDirect3DDevice8* device = d3dDevice;
    renderTargetLibrary->selectTarget(std::size_t(target), 0, false, false);
    device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);

    device->SetRenderState(D3DRS_DITHERENABLE, 1);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_PHONG);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    for (const D3DTEXTURESTAGESTATETYPE filter : {D3DTSS_MAGFILTER, D3DTSS_MINFILTER, D3DTSS_MIPFILTER})
        device->SetTextureStageState(0, filter, D3DTEXF_LINEAR);

    D3DXMATRIX view, projection, world;
    const D3DXVECTOR3 eye(0.0f, 0.0f, 12.0f), at(0.0f, 0.0f, 0.0f), up(0.0f, 1.0f, 0.0f);
    D3DXMatrixLookAtRH(&view, &eye, &at, &up);
    device->SetTransform(D3DTS_VIEW, &view);
    // An empty viewport keeps the aspect finite.
    const float aspect = viewport.Height ? float(viewport.Width) / float(viewport.Height) : 1.0f;
    D3DXMatrixPerspectiveFovRH(&projection, 0.7853982f, aspect, 1.0f, 1000.0f);
    device->SetTransform(D3DTS_PROJECTION, &projection);

    D3DLIGHT8 light{};
    light.Type = D3DLIGHT_POINT;
    light.Diffuse = light.Specular = light.Ambient = {1.0f, 1.0f, 1.0f, 1.0f};
    light.Position = {0.0f, 0.0f, 12.0f};
    light.Range = 1000.0f;
    light.Attenuation0 = 1.0f;
    device->SetLight(0, &light);
    device->LightEnable(0, TRUE);
    D3DMATERIAL8 material{};
    material.Diffuse = material.Ambient = material.Specular = {1.0f, 1.0f, 1.0f, 1.0f};
    device->SetMaterial(&material);
    device->SetVertexShader(ribbonFvf);

    for (const ScrollPage& page : pages) {
        D3DXMatrixTranslation(&world, -5.0f, (position - page.index) * 10.0f + 5.0f, 0.0f);
        device->SetTransform(D3DTS_WORLD, &world);
        twistRibbon(ribbon, position, page.index);
        device->SetTexture(0, page.texture);
        device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, ribbonVertexCount, ribbonTriangleCount,
                                       ribbonIndices().data(), D3DFMT_INDEX16, ribbon.data(), sizeof(RibbonVertex));
    }
    // Culling, shading, transforms, light and material stay as set here.
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
}

const RegisteredKind<Scroll> kind{ScrollParameters::kindName};

}  // namespace
