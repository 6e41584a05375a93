// Controller blocks of scene files and Controller1D PropertySet records: the first byte picks
// the reader (a 1D block, a 3D block, a transform block in either rotation mode, or a record's
// text); whatever loads is then evaluated and applied at a few times.
#include "anim/controller_1d.h"
#include "anim/controller_3d.h"
#include "anim/tm_controller.h"
#include "data/byte_reader.h"
#include "platform/d3d8/d3d8.h"
#include "platform/d3dx8/matrix_stack.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

constexpr std::array<std::int32_t, 6> times{-1, 0, 1, 500, 100000, 0x7FFFFFFF};

void applyTransform(TmController& transform)
{
    ID3DXMatrixStack* stack = nullptr;
    if (D3DXCreateMatrixStack(0, &stack) != D3D_OK)
        return;
    for (const std::int32_t time : times) {
        // Each raises its text failure in the other's mode.
        try {
            transform.applyEuler(stack, time);
        } catch (const char*) {
        }
        try {
            transform.applyRoll(stack, time);
        } catch (const char*) {
        }
    }
    stack->Release();
}

void readTransform(ByteReader& reader, bool rollMode)
{
    TmController transform;
    transform.readBlock(reader, TransformDefaults::read(reader), rollMode);
    applyTransform(transform);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    ByteReader reader(data + 1, size - 1);
    try {
        switch (data[0] % 5) {
        case 0: {
            Controller1D track;
            track.readBlock(reader, 1.0f);
            for (const std::int32_t time : times)
                track.evaluate(time);
            break;
        }
        case 1: {
            Controller3D track;
            track.readBlock(reader, D3DXVECTOR3(1, 2, 3));
            for (const std::int32_t time : times)
                track.evaluate(time);
            break;
        }
        case 2:
            readTransform(reader, false);
            break;
        case 3:
            readTransform(reader, true);
            break;
        default: {
            Controller1D track;
            track.readProps(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
            for (const std::int32_t time : times)
                track.evaluate(time);
            break;
        }
        }
    } catch (const char*) {
    } catch (const std::string&) {
    }
    return 0;
}
