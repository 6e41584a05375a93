#pragma once
// A show's content folder served to the player's loaders in place of the appended archive.
// A file is found under the name lf-pack would give it (its path below the folder, folders
// joined by backslashes, compared after the request is lower-cased, so a file named with
// capitals is missed as the packed show would miss it). Sources are compiled on the fly with
// the authoring tools' own code, and a source wins over a built file of the same name:
//   demo_script.bin  <- the one *.lfs at the top of the folder (lf-script compile)
//   X.bin            <- X.json at the top of the folder (lf-props build)
//   X.scn, *.geo     <- X.json anywhere in the folder without a "Type" member (lf-scene build)
//   X.scn, *.geo and the pictures the model embeds
//                    <- a model X.gltf, .glb, .fbx, .obj or .dae anywhere in the folder
//                       (lf-scene import with the options of X.import.json beside it, else
//                       its defaults); a description X.json wins
// music.txt is served trimmed, as lf-pack build stores it.
// Every file served is remembered with the folder files it was made from, so that a change
// can be traced to what depends on it, and so that the last good show can be loaded again.
#include "data/show_files.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

// The bytes of every file one load was served, reusable for another load of the same show.
class ServedFiles final : public ShowFiles {
public:
    explicit ServedFiles(std::map<std::string, std::vector<std::uint8_t>> files) : files_(std::move(files)) {}
    // Copies rather than moves: the same show can be loaded from it again and again.
    bool fetch(std::string name, std::vector<std::uint8_t>& bytes) override;

private:
    std::map<std::string, std::vector<std::uint8_t>> files_;
};

class ShowFolder final : public ShowFiles {
public:
    // Lists the folder's files now; `warn` receives the compilers' warnings, one per call.
    ShowFolder(std::filesystem::path folder, void (*warn)(const std::string&));

    // Raises a standard string naming the source file and the problem when a source does
    // not compile or a file cannot be read.
    bool fetch(std::string name, std::vector<std::uint8_t>& bytes) override;

    // Every file served so far, by the name it was fetched under.
    const std::map<std::string, std::vector<std::uint8_t>>& served() const { return served_; }
    // The names served so far that were made from `path` (a file of the folder).
    std::set<std::string> namesMadeFrom(const std::filesystem::path& path) const;

private:
    bool fetchSource(const std::string& name, std::vector<std::uint8_t>& bytes);
    // Each puts `name` among the served files when it makes it, and says whether it did.
    bool serveScene(const std::string& name);
    bool serveImported(const std::string& name);
    bool serveMade(const std::map<std::string, std::vector<std::uint8_t>>& made, const std::string& name);
    void importFrom(const std::filesystem::path& model);
    void serve(const std::string& name, const std::vector<std::uint8_t>& bytes,
               const std::filesystem::path& source);

    std::filesystem::path folder_;
    void (*warn_)(const std::string&);
    std::map<std::string, std::filesystem::path> byName_;  // archive name -> file
    std::vector<std::filesystem::path> timelines_;         // *.lfs at the top
    std::vector<std::filesystem::path> jsonFiles_;         // every *.json, top level first
    std::vector<std::filesystem::path> models_;            // every model, in name order
    bool modelsImported_ = false;
    std::map<std::string, std::vector<std::uint8_t>> built_;  // scene outputs by name
    std::map<std::string, std::vector<std::uint8_t>> imported_;  // what the models import to
    std::set<std::filesystem::path> scenesBuilt_;
    std::map<std::string, std::vector<std::uint8_t>> served_;
    std::map<std::string, std::set<std::filesystem::path>> sources_;
};
