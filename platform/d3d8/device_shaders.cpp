// Shader objects: creation from token streams, binding, deletion and shader constants.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>

#include "platform/d3d8/device.h"
#include "platform/d3d8/shader_check.h"

namespace d3d8 {
namespace {

// The callers promise an end token; the bound only stops a runaway read of garbage.
constexpr std::size_t kUnbounded = std::numeric_limits<std::size_t>::max();

bool isShaderHandle(DWORD handle) { return (handle & D3DFVF_RESERVED0) != 0; }

using Register = std::array<float, 4>;

// Stores `count` registers from `data` at `first`: through `record` while a state block is
// being recorded, else into `registers`.
template <std::size_t N, typename Record>
HRESULT storeConstants(std::array<Register, N>& registers, DWORD first, const void* data,
                       DWORD count, bool recording, Record record)
{
    if (!data || first >= N || count > N - first)
        return D3DERR_INVALIDCALL;
    const auto* values = static_cast<const float*>(data);
    for (DWORD i = 0; i < count; ++i) {
        Register reg;
        std::memcpy(reg.data(), values + i * 4, sizeof reg);
        if (recording)
            record(first + i, reg);
        else
            registers[first + i] = reg;
    }
    return D3D_OK;
}

template <std::size_t N>
HRESULT loadConstants(const std::array<Register, N>& registers, DWORD first, void* data,
                      DWORD count)
{
    if (!data || first >= N || count > N - first)
        return D3DERR_INVALIDCALL;
    std::memcpy(data, registers[first].data(), std::size_t(count) * sizeof(Register));
    return D3D_OK;
}

}  // namespace

const Device::VertexShaderObject* Device::vertexShaderObject(DWORD handle) const
{
    if (!isShaderHandle(handle))
        return nullptr;
    const auto found = vertexShaders_.find(handle);
    return found == vertexShaders_.end() ? nullptr : &found->second;
}

// The function is translated once here so a shader this layer cannot run is refused at
// creation rather than at its first draw. A declaration without a function (fixed-function
// processing of declared streams) is not offered by this layer and is refused.
HRESULT Device::CreateVertexShader(const DWORD* declaration, const DWORD* function, DWORD* handle,
                                   DWORD usage)
{
    if (!handle)
        return D3DERR_INVALIDCALL;
    *handle = 0;
    if (!declaration || !function || (usage & ~DWORD(D3DUSAGE_SOFTWAREPROCESSING)))
        return D3DERR_INVALIDCALL;
    std::string error;
    std::optional<shader::VertexDeclaration> parsed =
        shader::parseDeclaration(declaration, kUnbounded, &error);
    std::optional<shader::Program> program;
    if (parsed)
        program = shader::decode(function, kUnbounded, &error);
    if (program && program->stage != shader::Stage::Vertex)
        error = "not a vertex shader";
    else if (program && !translatable(*program, &error))
        program.reset();
    if (!parsed || !program || program->stage != shader::Stage::Vertex) {
        std::fprintf(stderr, "d3d8: CreateVertexShader refused: %s\n", error.c_str());
        return D3DERR_INVALIDCALL;
    }
    *handle = newShaderHandle();
    VertexShaderObject object{std::move(*program), std::move(*parsed), std::nullopt};
    if (object.declaration.streamMask & ~1u)
        object.packed = shader::packStreams(object.declaration);
    vertexShaders_.emplace(*handle, std::move(object));
    return D3D_OK;
}

// Setting a shader loads its declaration's constants into the constant registers, every time
// it is set, as Direct3D 8 does; creating it loads nothing.
HRESULT Device::SetVertexShader(DWORD handle)
{
    const VertexShaderObject* object = vertexShaderObject(handle);
    if (isShaderHandle(handle) && !object)
        return D3DERR_INVALIDCALL;
    if (recording_) {
        recording_->vertexShader(handle);
        return D3D_OK;
    }
    if (state_.vertexShader != handle) {
        state_.vertexShader = handle;
        dirty_ |= kDirtyProgram;
    }
    if (object) {
        for (const shader::ConstantLoad& load : object->declaration.constants) {
            std::memcpy(state_.vertexConstants[load.first].data(), load.values.data(),
                        load.values.size() * sizeof load.values[0]);
            vertexConstantsChanged(load.first, DWORD(load.first + load.values.size()));
        }
    }
    return D3D_OK;
}

HRESULT Device::GetVertexShader(DWORD* handle)
{
    if (!handle)
        return D3DERR_INVALIDCALL;
    *handle = state_.vertexShader;
    return D3D_OK;
}

// Deleting the bound shader leaves no vertex processing bound (FVF 0): draws are refused until
// another shader or FVF code is set.
HRESULT Device::DeleteVertexShader(DWORD handle)
{
    if (!vertexShaderObject(handle))
        return D3DERR_INVALIDCALL;
    vertexShaders_.erase(handle);
    programs_.forgetShader(handle);
    program_ = nullptr;
    dirty_ |= kDirtyProgram;
    if (state_.vertexShader == handle)
        state_.vertexShader = 0;
    return D3D_OK;
}

HRESULT Device::SetVertexShaderConstant(DWORD first, const void* data, DWORD count)
{
    const HRESULT result = storeConstants(
        state_.vertexConstants, first, data, count, recording_ != nullptr,
        [this](DWORD reg, const Register& value) { recording_->vertexConstant(reg, value); });
    if (result == D3D_OK && !recording_)
        vertexConstantsChanged(first, first + count);
    return result;
}

void Device::vertexConstantsChanged(DWORD first, DWORD end)
{
    ++vertexConstantSerial_;
    constantsLow_ = std::min(constantsLow_, first);
    constantsHigh_ = std::max(constantsHigh_, end);
}

HRESULT Device::GetVertexShaderConstant(DWORD first, void* data, DWORD count)
{
    return loadConstants(state_.vertexConstants, first, data, count);
}

const Device::PixelShaderObject* Device::pixelShaderObject(DWORD handle) const
{
    const auto found = pixelShaders_.find(handle);
    return found == pixelShaders_.end() ? nullptr : &found->second;
}

// As with vertex shaders, the program is translated once here, so one that breaks its
// version's rules is refused at creation.
HRESULT Device::CreatePixelShader(const DWORD* function, DWORD* handle)
{
    if (!handle)
        return D3DERR_INVALIDCALL;
    *handle = 0;
    if (!function)
        return D3DERR_INVALIDCALL;
    std::string error;
    std::optional<shader::Program> program = shader::decode(function, kUnbounded, &error);
    if (program && program->stage != shader::Stage::Pixel) {
        error = "not a pixel shader";
        program.reset();
    } else if (program && !translatable(*program, &error)) {
        program.reset();
    }
    if (!program) {
        std::fprintf(stderr, "d3d8: CreatePixelShader refused: %s\n", error.c_str());
        return D3DERR_INVALIDCALL;
    }
    *handle = newShaderHandle();
    pixelShaders_.emplace(*handle, PixelShaderObject{std::move(*program)});
    return D3D_OK;
}

// Setting a shader loads the constants its def instructions define into the constant registers,
// every time it is set, as Direct3D 8 does; SetPixelShaderConstant may change them afterwards.
HRESULT Device::SetPixelShader(DWORD handle)
{
    const PixelShaderObject* object = pixelShaderObject(handle);
    if (handle && !object)
        return D3DERR_INVALIDCALL;
    if (recording_) {
        recording_->pixelShader(handle);
        return D3D_OK;
    }
    if (state_.pixelShader != handle) {
        state_.pixelShader = handle;
        dirty_ |= kDirtyProgram;
    }
    if (!object)
        return D3D_OK;
    for (const shader::Instruction& in : object->program.instructions)
        if (in.opcode == shader::Opcode::Def)
            state_.pixelConstants[in.dest.index] = in.constant;
    ++pixelConstantSerial_;
    return D3D_OK;
}

HRESULT Device::GetPixelShader(DWORD* handle)
{
    if (!handle)
        return D3DERR_INVALIDCALL;
    *handle = state_.pixelShader;
    return D3D_OK;
}

HRESULT Device::DeletePixelShader(DWORD handle)
{
    if (!pixelShaders_.erase(handle))
        return D3DERR_INVALIDCALL;
    programs_.forgetShader(handle);
    program_ = nullptr;
    dirty_ |= kDirtyProgram;
    if (state_.pixelShader == handle)
        state_.pixelShader = 0;
    return D3D_OK;
}

HRESULT Device::SetPixelShaderConstant(DWORD first, const void* data, DWORD count)
{
    const HRESULT result = storeConstants(
        state_.pixelConstants, first, data, count, recording_ != nullptr,
        [this](DWORD reg, const Register& value) { recording_->pixelConstant(reg, value); });
    if (result == D3D_OK && !recording_)
        ++pixelConstantSerial_;
    return result;
}

HRESULT Device::GetPixelShaderConstant(DWORD first, void* data, DWORD count)
{
    return loadConstants(state_.pixelConstants, first, data, count);
}

}  // namespace d3d8
