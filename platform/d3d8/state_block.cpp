/*
 * StateBlock keeps a chosen subset of device state: only the entries already present in its maps
 * and optionals take part. apply writes each recorded value to the device through its Set calls.
 * capture reads the current values back into those same entries without adding new ones. Each
 * texture and buffer held by the block carries one reference, taken by hold or by the Get calls in
 * capture, and released when it is replaced or when the block is destroyed.
 */
#include "platform/d3d8/state_block.h"

namespace d3d8 {
namespace {

// Takes a reference on the new object before releasing the old one, so storing the object already
// in the slot never drops its count to zero in between. Either pointer may be null.
template <class T>
void hold(T*& slot, T* object)
{
    if (object)
        object->AddRef();
    if (slot)
        slot->Release();
    slot = object;
}

}  // namespace

StateBlock::~StateBlock()
{
    // The template argument is spelled out because nullptr alone cannot deduce T.
    for (auto& [stage, texture] : textures_)
        hold<IDirect3DBaseTexture8>(texture, nullptr);
    for (auto& [stream, source] : streams_)
        hold<IDirect3DVertexBuffer8>(source.first, nullptr);
    if (indices_)
        hold<IDirect3DIndexBuffer8>(indices_->first, nullptr);
}

void StateBlock::texture(DWORD stage, IDirect3DBaseTexture8* texture)
{
    hold(textures_[stage], texture);
}

void StateBlock::streamSource(UINT stream, IDirect3DVertexBuffer8* buffer, UINT stride)
{
    auto& source = streams_[stream];
    hold(source.first, buffer);
    source.second = stride;
}

void StateBlock::indices(IDirect3DIndexBuffer8* buffer, UINT baseVertexIndex)
{
    // indices_ stays empty until indices is called; the first call creates the entry so that hold
    // has a slot to fill.
    if (!indices_)
        indices_.emplace(nullptr, 0);
    hold(indices_->first, buffer);
    indices_->second = baseVertexIndex;
}

void StateBlock::apply(IDirect3DDevice8& device) const
{
    // Each recorded entry is passed to the device's own Set call. The shaders are set before the
    // constants written after them.
    for (const auto& [state, value] : renderStates_)
        device.SetRenderState(D3DRENDERSTATETYPE(state), value);
    for (const auto& [key, value] : stageStates_)
        device.SetTextureStageState(key.first, D3DTEXTURESTAGESTATETYPE(key.second), value);
    for (const auto& [stage, texture] : textures_)
        device.SetTexture(stage, texture);
    for (const auto& [state, m] : transforms_)
        device.SetTransform(D3DTRANSFORMSTATETYPE(state), &m);
    if (viewport_)
        device.SetViewport(&*viewport_);
    if (material_)
        device.SetMaterial(&*material_);
    for (const auto& [index, l] : lights_)
        device.SetLight(index, &l);
    for (const auto& [index, enable] : lightEnables_)
        device.LightEnable(index, enable);
    if (vertexShader_)
        device.SetVertexShader(*vertexShader_);
    if (pixelShader_)
        device.SetPixelShader(*pixelShader_);
    for (const auto& [reg, v] : vertexConstants_)
        device.SetVertexShaderConstant(reg, v.data(), 1);
    for (const auto& [reg, v] : pixelConstants_)
        device.SetPixelShaderConstant(reg, v.data(), 1);
    for (const auto& [stream, source] : streams_)
        device.SetStreamSource(stream, source.first, source.second);
    if (indices_)
        device.SetIndices(indices_->first, indices_->second);
}

void StateBlock::capture(IDirect3DDevice8& device)
{
    // Only keys recorded earlier are refreshed, and each value is overwritten in place through the
    // reference binding.
    for (auto& [state, value] : renderStates_)
        device.GetRenderState(D3DRENDERSTATETYPE(state), &value);
    for (auto& [key, value] : stageStates_)
        device.GetTextureStageState(key.first, D3DTEXTURESTAGESTATETYPE(key.second), &value);
    for (auto& [stage, texture] : textures_) {
        IDirect3DBaseTexture8* current = nullptr;
        device.GetTexture(stage, &current);  // carries a reference, which the slot takes over
        if (texture)
            texture->Release();
        texture = current;
    }
    for (auto& [state, m] : transforms_)
        device.GetTransform(D3DTRANSFORMSTATETYPE(state), &m);
    if (viewport_)
        device.GetViewport(&*viewport_);
    if (material_)
        device.GetMaterial(&*material_);
    for (auto& [index, l] : lights_)
        device.GetLight(index, &l);
    for (auto& [index, enable] : lightEnables_)
        device.GetLightEnable(index, &enable);
    if (vertexShader_)
        device.GetVertexShader(&*vertexShader_);
    if (pixelShader_)
        device.GetPixelShader(&*pixelShader_);
    for (auto& [reg, v] : vertexConstants_)
        device.GetVertexShaderConstant(reg, v.data(), 1);
    for (auto& [reg, v] : pixelConstants_)
        device.GetPixelShaderConstant(reg, v.data(), 1);
    // This follows the same handover as the textures: the returned buffer is kept without another
    // AddRef, and the previously held one is released. The stride is written straight into the
    // entry.
    for (auto& [stream, source] : streams_) {
        IDirect3DVertexBuffer8* current = nullptr;
        device.GetStreamSource(stream, &current, &source.second);
        if (source.first)
            source.first->Release();
        source.first = current;
    }
    if (indices_) {
        IDirect3DIndexBuffer8* current = nullptr;
        device.GetIndices(&current, &indices_->second);
        if (indices_->first)
            indices_->first->Release();
        indices_->first = current;
    }
}

}  // namespace d3d8
