/*
 * Owns the show's commands and moves a cursor through them as demo time passes, firing each in
 * list order. appendScript fills the list from a script's framed records, and showFinished
 * combines the cursor with the channel table for the main loop's end test.
 */
#include "timeline/command_list.h"

#include "timeline/channel.h"
#include "timeline/command.h"
#include "timeline/command_record.h"
#include "timeline/command_type_table.h"
#include "timeline/script_frames.h"

CommandList::CommandList() = default;

CommandList::~CommandList() = default;

void CommandList::append(std::unique_ptr<Command> command)
{
    commands_.push_back(std::move(command));
}

void CommandList::clear()
{
    commands_.clear();
    next_ = 0;
}

void CommandList::fireDue(std::int32_t now, DebugLineWriter write)
{
    while (next_ < commands_.size() && commands_[next_]->time() <= now) {
        Command& command = *commands_[next_];
        if (!command.text().empty()) {
            write(command.text().c_str());
        }
        command.fire();
        // The cursor moves only after fire returns, so a failure raised inside fire leaves this
        // command due again.
        ++next_;
    }
}

bool showFinished(const CommandList& commands)
{
    return commands.allFired() && !anyChannelActive();
}

void appendScript(CommandList& commands, const std::uint8_t* bytes, std::size_t size,
                  const CommandTypeTable& table)
{
    ScriptFrameReader frames(bytes, size);
    while (const std::optional<ScriptFrame> frame = frames.next()) {
        if (std::unique_ptr<Command> command = decodeRecord(frame->record, static_cast<std::size_t>(frame->length), table)) {
            commands.append(std::move(command));
        }
    }
}
