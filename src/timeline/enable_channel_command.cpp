// EnableChannel (type code 3): switches a channel's drawing on or off.
#include "timeline/channel.h"
#include "timeline/command.h"
#include "timeline/command_type_table.h"

namespace {

class EnableChannelCommand final : public Command {
public:
    EnableChannelCommand(std::int32_t time, std::int32_t channel, bool enable)
        : Command(time, commandLogPrefix(time) + "EnableChannel( " + std::to_string(channel) + ", "
                      + (enable ? "true" : "false") + " )\r\n")
        , channel_(channel)
        , enable_(enable)
    {
    }

    void fire() override
    {
        // An out-of-range channel from the script is ignored when the command fires, not rejected
        // when it loads.
        if (isChannelIndex(channel_)) {
            channels[channel_].enabled = enable_;
        }
    }

private:
    // The index is kept exactly as the script gave it, and it is checked only in fire.
    std::int32_t channel_;
    bool enable_;
};

class EnableChannelFactory final : public CommandFactory {
public:
    std::unique_ptr<Command> create(std::int32_t time, const CommandArguments& arguments) const override
    {
        // Fewer than two arguments give no command, and any arguments after the second are
        // ignored.
        if (arguments.size() < 2) {
            return nullptr;
        }
        // Any nonzero second argument enables: 2 and -1 count as true, and only 0 counts as false.
        return std::make_unique<EnableChannelCommand>(time, arguments[0].intValue, arguments[1].intValue != 0);
    }
};

const EnableChannelFactory factory;
const CommandKindRegistration registration{3, factory};

} // namespace
