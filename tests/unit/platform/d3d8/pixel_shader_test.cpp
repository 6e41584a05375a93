// Pixel shaders on the GL device: every case's fragment program compiles and links.
#include <epoxy/gl.h>

#include "platform/d3d8/pixel_shader_translator.h"
#include "tests/unit/platform/d3d8/gl_device_fixture.h"
#include "tests/unit/platform/d3d8/pixel_shader_cases.h"

namespace d3d8test {
namespace {

using namespace pstok;

// A vertex half that writes every varying the fragment halves may read.
constexpr const char* kVertexStub =
    "#version 330 core\n"
    "layout(location = 0) in vec4 inPosition;\n"
    "out vec4 vDiffuse;\nout vec4 vSpecular;\nout float vFogDepth;\n"
    "out vec4 vCoord0;\nout vec4 vCoord1;\nout vec4 vCoord2;\nout vec4 vCoord3;\n"
    "out vec4 vCoord4;\nout vec4 vCoord5;\n"
    "void main() {\n"
    "    gl_Position = inPosition;\n"
    "    vDiffuse = vSpecular = vCoord0 = vCoord1 = vCoord2 = vCoord3 = vCoord4 = vCoord5 ="
    " inPosition;\n"
    "    vFogDepth = inPosition.z;\n"
    "}\n";

GLuint compile(GLenum type, const std::string& text, std::string* log)
{
    const GLuint shader = glCreateShader(type);
    const char* source = text.c_str();
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char buffer[2048] = {};
        glGetShaderInfoLog(shader, sizeof buffer - 1, nullptr, buffer);
        *log = buffer;
    }
    return shader;
}

// Compiles and links the fragment with the stub; empty when it links, else the GL log.
std::string linkLog(const std::string& fragment)
{
    std::string log;
    const GLuint vs = compile(GL_VERTEX_SHADER, kVertexStub, &log);
    const GLuint fs = compile(GL_FRAGMENT_SHADER, fragment, &log);
    const GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok && log.empty()) {
        char buffer[2048] = {};
        glGetProgramInfoLog(program, sizeof buffer - 1, nullptr, buffer);
        log = buffer[0] ? buffer : "link failed";
    }
    glDeleteProgram(program);
    glDeleteShader(vs);
    glDeleteShader(fs);
    return log;
}

using PixelShaderGlTest = GlDeviceTest;

TEST_F(PixelShaderGlTest, EveryCaseCompilesWithEachEpilogue)
{
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);  // makes the device's context current
    d3d8::PixelShaderKey plain;
    plain.textures = {d3d8::TextureKind::Flat, d3d8::TextureKind::Flat, d3d8::TextureKind::Flat,
                      d3d8::TextureKind::Flat, d3d8::TextureKind::None, d3d8::TextureKind::None};
    d3d8::PixelShaderKey fogged = plain;
    fogged.fogMode = D3DFOG_LINEAR;
    fogged.fogFromTable = 1;
    fogged.alphaFunc = D3DCMP_GREATER;
    d3d8::PixelShaderKey shadowed = plain;
    shadowed.textures[0] = d3d8::TextureKind::Shadow24;
    shadowed.projectedCount[0] = 4;
    for (const PixelCase& c : pixelCases()) {
        std::string error;
        const auto program = tok::decode(c.tokens.data(), c.tokens.size(), &error);
        ASSERT_TRUE(program) << c.name << ": " << error;
        for (d3d8::PixelShaderKey key : {plain, fogged, shadowed}) {
            if (c.cubeOnStage3)
                key.textures[3] = d3d8::TextureKind::Cube;
            const auto source = d3d8::translatePixelShader(*program, key, &error);
            ASSERT_TRUE(source) << c.name << ": " << error;
            EXPECT_EQ(linkLog(source->fragment), "") << c.name << "\n" << source->fragment;
        }
    }
}

}  // namespace
}  // namespace d3d8test
