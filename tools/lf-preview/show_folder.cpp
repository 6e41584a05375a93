/*
 * Serves a show's content folder to the loaders by archive name, building sources when they are
 * asked for. The constructor walks the folder once, mapping each regular file to its archive name
 * and sorting out the top-level timelines, the JSON descriptions and the models. fetch normalises
 * the name with fetchName, then tries fetchSource (timeline, top-level X.json to X.bin, scene
 * descriptions, then model imports), and only then the plain file. Scene descriptions and models
 * are built lazily and at most once, their outputs cached in built_ and imported_. Every served
 * file goes into served_ and sources_, which namesMadeFrom searches.
 */
#include "show_folder.h"

#include "description_build.h"
#include "import_description.h"
#include "model_import.h"
#include "music_name.h"
#include "props_json.h"
#include "scene_output.h"
#include "script_source.h"
#include "tool_files.h"

#include <algorithm>
#include <cctype>

namespace fs = std::filesystem;

namespace {

// Copies each character of the text into one byte, with no terminator added.
std::vector<std::uint8_t> bytesOf(const std::string& text)
{
    return {text.begin(), text.end()};
}

std::string archiveName(const fs::path& relative)
{
    // generic_string gives forward slashes on every platform, so the replace below yields the same
    // name everywhere, e.g. "scenes/city.scn" becomes "scenes\city.scn".
    std::string name = relative.generic_string();
    std::replace(name.begin(), name.end(), '/', '\\');
    return name;
}

bool endsWith(const std::string& text, std::string_view end)
{
    // The size test comes first so the subtraction cannot wrap when the text is shorter than the
    // ending.
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// A file lf-scene import reads: glTF, FBX, OBJ or COLLADA, by its extension in any case.
bool isModel(const fs::path& path)
{
    std::string extension = path.extension().string();
    // The lambda takes unsigned char so bytes above 127 reach tolower as valid non-negative
    // values.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".gltf" || extension == ".glb" || extension == ".fbx" || extension == ".obj" ||
           extension == ".dae";
}

// A JSON file that builds scene files: one without a "Type" member, or one that does not
// parse (building it then reports why).
bool isSceneDescription(const fs::path& path)
{
    try {
        const nlohmann::json json = parseJsonText(readWholeFile(path.string()));
        // An array or scalar at the root also counts as a scene description, since only an object
        // can carry "Type".
        return !json.is_object() || !json.contains("Type");
    } catch (const std::exception&) {
        // Any exception, including a failed read, counts as a description, so the scene build
        // reports the problem instead of the file being skipped silently.
        return true;
    }
}

} // namespace

bool ServedFiles::fetch(std::string name, std::vector<std::uint8_t>& bytes)
{
    // Only keys stored in the fetchName form can match, as the keys of ShowFolder::served() are.
    const auto it = files_.find(fetchName(std::move(name)));
    if (it == files_.end()) {
        // On a miss the output is cleared so the caller never keeps bytes from an earlier fetch.
        bytes = {};
        return false;
    }
    bytes = it->second;
    return true;
}

ShowFolder::ShowFolder(fs::path folder, void (*warn)(const std::string&))
    : folder_(std::move(folder))
    , warn_(warn)
{
    std::error_code error;
    // increment(error) instead of ++ makes an unreadable directory stop the walk with an error
    // code rather than an exception; the check after the loop turns it into a thrown string.
    for (fs::recursive_directory_iterator it(folder_, error), end; !error && it != end; it.increment(error)) {
        if (!it->is_regular_file())
            continue;
        const fs::path relative = it->path().lexically_relative(folder_);
        byName_[archiveName(relative)] = it->path();
        // True only for a file directly in the folder: "intro.lfs" is top, "old/intro.lfs" is not.
        const bool top = !relative.has_parent_path();
        // This extension test is case-sensitive, unlike isModel, so "Intro.LFS" is no timeline.
        if (top && relative.extension() == ".lfs")
            timelines_.push_back(it->path());
        // A model's import options (X.import.json) describe no scene.
        if (relative.extension() == ".json" && relative.stem().extension() != ".import")
            jsonFiles_.push_back(it->path());
        if (isModel(relative))
            models_.push_back(it->path());
    }
    if (error)
        throw std::string("cannot list " + folder_.string() + ": " + error.message());
    // Sorting makes the timelines named in the duplicate error and the order of model imports
    // independent of directory iteration order.
    std::sort(timelines_.begin(), timelines_.end());
    std::sort(models_.begin(), models_.end());
    // Top-level descriptions before those in sub-folders, each group in name order.
    std::sort(jsonFiles_.begin(), jsonFiles_.end(), [this](const fs::path& a, const fs::path& b) {
        // The iterator builds each path from folder_, so a top-level file's parent equals folder_
        // exactly.
        const bool aTop = a.parent_path() == folder_, bTop = b.parent_path() == folder_;
        // E.g. "b.json" at the top sorts before "a/a.json", and "a.json" before "b.json" within a
        // group.
        return aTop != bTop ? aTop : a < b;
    });
}

bool ShowFolder::fetch(std::string name, std::vector<std::uint8_t>& bytes)
{
    // The name is normalised once here; every later lookup and the served_ key use this form.
    name = fetchName(std::move(name));
    bytes = {};
    try {
        // Sources are tried first, so a compiled or imported file wins over a folder file of the
        // same name.
        if (fetchSource(name, bytes))
            return true;
        const auto it = byName_.find(name);
        if (it == byName_.end())
            return false;
        // A read failure raises ToolError, which the catch below turns into the standard string
        // fetch promises.
        std::string content = readWholeFile(it->second.string());
        // The player takes music.txt's whole content as the file's name: served as lf-pack
        // build stores it, without the spaces and line end around the name.
        if (name == "music.txt")
            content = trimmedMusicName(content);
        serve(name, bytesOf(content), it->second);
    } catch (const ToolError& error) {
        throw std::string(error.what());
    }
    // Reached only after serve stored the entry, so operator[] finds it rather than inserting an
    // empty one.
    bytes = served_[name];
    return true;
}

bool ShowFolder::fetchSource(const std::string& name, std::vector<std::uint8_t>& bytes)
{
    // Without a top-level timeline, "demo_script.bin" falls through to the later branches like any
    // other name.
    if (name == "demo_script.bin" && !timelines_.empty()) {
        // Two or more timelines are refused, naming the first two in sorted order, rather than one
        // being picked.
        if (timelines_.size() > 1)
            throw std::string(folder_.string() + ": more than one timeline (*.lfs) at the top of the folder: " +
                              timelines_[0].filename().string() + ", " + timelines_[1].filename().string());
        const std::string path = timelines_[0].string();
        std::vector<std::string> warnings;
        // The compiler collects warnings into the vector; each is then passed to warn_ in a
        // separate call.
        const auto commands = compileScriptSource(readWholeFile(path), path, warnings);
        for (const std::string& warning : warnings)
            warn_(warning);
        serve(name, bytesOf(encodeScript(commands)), timelines_[0]);
    } else if (endsWith(name, ".bin") && name.find('\\') == std::string::npos &&
               byName_.count(name.substr(0, name.size() - 4) + ".json")) {
        // at() cannot throw here, since count confirmed the key; dropping the four characters of
        // ".bin" maps e.g. "textures.bin" to "textures.json".
        const fs::path source = byName_.at(name.substr(0, name.size() - 4) + ".json");
        const DescriptionBuild built = buildDescription(readWholeFile(source.string()), source.string());
        for (const DescriptionFinding& finding : built.check.warnings)
            warn_("warning: " + findingText(source.string(), finding));
        // Every warning has already gone to warn_; only the first error is reported, and nothing
        // is served.
        if (!built.check.errors.empty())
            throw std::string(findingText(source.string(), built.check.errors.front()));
        serve(name, bytesOf(built.bytes), source);
    } else if (!serveScene(name) && !serveImported(name)) {
        return false;
    }
    // Either serve or serveMade has just stored this entry.
    bytes = served_[name];
    return true;
}

// Scene and geometry files come from the scene descriptions: X.scn from the first X.json
// that is one, a geometry file from whichever description defines it.
bool ShowFolder::serveScene(const std::string& name)
{
    const bool scene = endsWith(name, ".scn");
    if (!scene && !endsWith(name, ".geo"))
        return false;
    for (const fs::path& json : jsonFiles_) {
        // A .scn request tries only the description whose stem matches; a .geo request tries
        // descriptions in turn until one produces it.
        if (scene && json.stem().string() + ".scn" != name)
            continue;
        if (scenesBuilt_.count(json) || !isSceneDescription(json))
            continue;
        // Marked before building, so a description whose build throws is not built again by later
        // requests.
        scenesBuilt_.insert(json);
        for (OutputFile& file : buildSceneFiles(readWholeFile(json.string()), json.string())) {
            // Every output is cached and attributed to the description, not just the one asked
            // for.
            sources_[fetchName(file.name)].insert(json);
            built_[fetchName(file.name)] = std::move(file.bytes);
        }
        // Descriptions after the one that produced the name stay unbuilt until a later request
        // needs them.
        if (built_.count(name))
            break;
    }
    // This can also serve an output built during an earlier request.
    return serveMade(built_, name);
}

// What the folder's models import to wins over a file of the same name, as a source does;
// the models are imported on the first name asked for after the descriptions, since the
// textures they embed are loaded before the scenes.
bool ShowFolder::serveImported(const std::string& name)
{
    if (!modelsImported_) {
        // Set before importing, so every model is imported on the first call and an import that
        // throws is not retried.
        modelsImported_ = true;
        for (const fs::path& model : models_)
            importFrom(model);
    }
    return serveMade(imported_, name);
}

bool ShowFolder::serveMade(const std::map<std::string, std::vector<std::uint8_t>>& made, const std::string& name)
{
    const auto it = made.find(name);
    if (it == made.end())
        return false;
    // Copies the bytes, so the cache keeps its own entry.
    served_[name] = it->second;
    return true;
}

void ShowFolder::importFrom(const fs::path& model)
{
    const std::string sceneName = model.stem().string();
    // Defaults start from the scene name; an X.import.json beside the model, when present, refines
    // them.
    ImportOptions options{sceneName};
    const fs::path optionsPath = importDescriptionPath(model);
    const bool described = fs::is_regular_file(optionsPath);
    if (described)
        options = readImportDescription(readWholeFile(optionsPath.string()), optionsPath.string(), options);
    ModelImport imported = ::importModel(model.string(), options);
    for (const std::string& warning : imported.warnings)
        warn_("warning: " + model.string() + ": " + warning);
    // E.g. "models/ship.glb" gives "models/ship.json" here.
    const std::string description = (model.parent_path() / (sceneName + ".json")).string();
    for (OutputFile& file : importedSceneFiles(imported, sceneName, description)) {
        sources_[fetchName(file.name)].insert(model);
        // The options file is a source too, so editing X.import.json traces to these outputs.
        if (described)
            sources_[fetchName(file.name)].insert(optionsPath);
        // When two models produce the same name, the later one in name order replaces the earlier
        // in imported_.
        imported_[fetchName(file.name)] = std::move(file.bytes);
    }
    for (TextureOutput& texture : imported.textures) {
        const std::string name = fetchName(texture.name);
        sources_[name].insert(model);
        if (texture.copyFrom.empty()) {
            imported_[name] = std::move(texture.bytes);
        } else {
            // A copied texture also depends on the file it is copied from.
            sources_[name].insert(texture.copyFrom);
            imported_[name] = bytesOf(readWholeFile(texture.copyFrom));
        }
    }
}

void ShowFolder::serve(const std::string& name, const std::vector<std::uint8_t>& bytes, const fs::path& source)
{
    served_[name] = bytes;
    // Serving a name again replaces its bytes but adds to, rather than replaces, its set of
    // sources.
    sources_[name].insert(source);
}

std::set<std::string> ShowFolder::namesMadeFrom(const fs::path& path) const
{
    std::set<std::string> names;
    // Scans every served name; a name made from several files is returned for each of them.
    for (const auto& [name, sources] : sources_)
        if (sources.count(path))
            names.insert(name);
    return names;
}
