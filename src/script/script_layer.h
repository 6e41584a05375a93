#pragma once
// The hook for an embedded script interpreter. This build carries no interpreter: the layer
// is created in its place in the start-up order, says so on the debug output, and holds an
// empty map of the names a script could reach.
#include <map>
#include <string>

class ScriptLayer {
public:
    ScriptLayer();
    ScriptLayer(const ScriptLayer&) = delete;
    ScriptLayer& operator=(const ScriptLayer&) = delete;

    // Names exposed to scripts and what they stand for; always empty in this build.
    std::map<std::string, std::string> names;
};
