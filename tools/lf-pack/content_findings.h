#pragma once
// What lf-pack's content checks find: one finding per problem, naming the file, the place in it
// (a JSON path of a description, a timeline record, a music file's folder) and the problem.
// An error is a slip that breaks the show or what it shows; some errors stop the show at
// start-up (a listed texture file missing, a scene the timeline names not in the scene list),
// and lf-pack build stops on those. A warning is one the show survives (no music, a name the
// build repairs).
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

enum class Severity { warning, error };

struct Finding {
    Severity severity = Severity::error;
    // An error that ends the player's start-up with a message.
    bool stopsShow = false;
    std::string file;
    std::string where;  // empty when the problem concerns the whole file
    std::string problem;

    // "<file>: <where>: <problem>", or "<file>: <problem>" without a place; the file name
    // printable.
    std::string text() const;
};

class Findings {
public:
    void error(std::string file, std::string where, std::string problem);
    // An error that stops the show at start-up.
    void fatal(std::string file, std::string where, std::string problem);
    void warning(std::string file, std::string where, std::string problem);

    const std::vector<Finding>& all() const { return findings_; }
    std::size_t count(Severity severity) const;
    std::size_t fatalCount() const;

private:
    std::vector<Finding> findings_;
};

// Text as a finding shows it on one line: control bytes and bytes above 0x7E escaped (\n,
// \xHH), and cut after 160 bytes with "...".
std::string printable(std::string_view text);
// A name in double quotes, printable, as findings show names.
std::string quotedName(std::string_view name);
// " (did you mean \"<closest>\"?)" when one of the candidates is a likely misspelling of
// name, else "".
std::string didYouMean(std::string_view name, const std::vector<std::string>& candidates);
