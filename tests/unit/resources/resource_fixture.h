#pragma once
// Fixture for the resource libraries: an 800 x 600 TraceDevice installed as the global device
// with a display context, and a data archive packed from files the test adds.
#include "data/data_archive.h"
#include "data/property_set.h"
#include "resources/render_target_library.h"
#include "resources/shader_library.h"
#include "resources/shadow_target_pool.h"
#include "resources/texture_library.h"
#include "services/singletons.h"
#include "tests/support/installed_device.h"
#include "tests/unit/data/archive_builder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace lftest {

inline void setInt(PropertySet& set, const std::string& key, std::int32_t value)
{
    set.setBytes(key, &value, sizeof value);
}

class ResourceFixture : public ::testing::Test {
protected:
    ResourceFixture() : installed(800, 600)
    {
        installed.context.presentParams.BackBufferFormat = D3DFMT_X8R8G8B8;
        installed.context.presentParams.AutoDepthStencilFormat = D3DFMT_D24S8;
        installed.context.renderTargetLevels = 1;
    }

    ~ResourceFixture() override
    {
        delete shadowTargetPool;
        shadowTargetPool = nullptr;
        delete shaderLibrary;
        shaderLibrary = nullptr;
        delete textureLibrary;
        textureLibrary = nullptr;
        delete renderTargetLibrary;
        renderTargetLibrary = nullptr;
        delete dataArchive;
        dataArchive = nullptr;
    }

    TraceDevice& device() { return *installed.device; }
    DisplayContext& display() { return installed.context; }

    void addFile(const std::string& name, const std::string& text) { addFile(name, test::bytesOf(text)); }
    void addFile(const std::string& name, const test::Bytes& bytes) { archive.file(name, bytes); }

    // A textures.bin listing the files in order, with the given format codes.
    void addTextureList(const std::vector<std::pair<std::string, std::int32_t>>& textures,
                        std::int32_t threshold = 0)
    {
        PropertySet list;
        list.set("Type", "TextureList");
        for (std::size_t i = 0; i < textures.size(); ++i) {
            PropertySet record;
            record.set("Type", "Texture");
            record.set("filename", textures[i].first);
            setInt(record, "texture_format", textures[i].second);
            setInt(record, "testing_threshold", threshold);
            list.set(std::to_string(i), record.write());
        }
        addFile("textures.bin", list.write());
    }

    // Packs the added files and opens them as the global data archive.
    void openArchive()
    {
        archive.end();
        const std::string path = (folder.path() / "show").string();
        test::writeShow(path, archive.bytes);
        dataArchive = new DataArchive(path.c_str());
    }

    InstalledDevice installed;
    test::ArchiveBuilder archive = startArchive();
    test::TempFolder folder;

private:
    static test::ArchiveBuilder startArchive()
    {
        test::ArchiveBuilder builder;
        builder.marker().mainHeader();
        return builder;
    }
};

// A 2 x 2 binary PPM picture: red, green / blue, white.
inline test::Bytes tinyPicture()
{
    test::Bytes bytes = test::bytesOf("P6\n2 2\n255\n");
    const std::uint8_t texels[] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
    bytes.insert(bytes.end(), std::begin(texels), std::end(texels));
    return bytes;
}

}  // namespace lftest
