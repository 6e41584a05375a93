#pragma once
// The show's commands in file order, each owned, with the cursor of the first command not yet
// fired. The list is never sorted: commands fire strictly in list order, so a command listed
// after a later one waits for it.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class Command;
class CommandTypeTable;

// Where fired commands write their log text: OutputDebugStringA in the player.
using DebugLineWriter = void (*)(const char* line);

class CommandList {
public:
    CommandList();
    ~CommandList();
    CommandList(const CommandList&) = delete;
    CommandList& operator=(const CommandList&) = delete;

    void append(std::unique_ptr<Command> command);
    // Destroys every command (an Animate destroys its effect with it); the cursor goes back
    // to the (now empty) start.
    void clear();

    std::size_t size() const { return commands_.size(); }
    const Command& operator[](std::size_t index) const { return *commands_[index]; }

    // Puts the cursor on the first command.
    void rewind() { next_ = 0; }
    // While the cursor's command is due (its time <= now): write its log text (when it has
    // one), fire it, advance.
    void fireDue(std::int32_t now, DebugLineWriter write);
    bool allFired() const { return next_ == commands_.size(); }

private:
    std::vector<std::unique_ptr<Command>> commands_;
    std::size_t next_ = 0;
};

// The main loop's end rule: every command has fired and no channel is active.
bool showFinished(const CommandList& commands);

// Decodes every frame of a script file's bytes and appends each command it yields; records
// that yield none are skipped. Reading ends where the framing breaks (a negative length, a
// record past the end, a trailing piece under 4 bytes). Factories' load failures pass through.
void appendScript(CommandList& commands, const std::uint8_t* bytes, std::size_t size,
                  const CommandTypeTable& table);
