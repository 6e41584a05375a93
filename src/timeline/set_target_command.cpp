// SetTarget (type code 7): moves the effect a channel currently holds to another render target.
#include "timeline/channel.h"
#include "timeline/command.h"
#include "timeline/command_type_table.h"
#include "timeline/effect.h"

namespace {

class SetTargetCommand final : public Command {
public:
    SetTargetCommand(std::int32_t time, std::int32_t channel, std::int32_t target)
        : Command(time, commandLogPrefix(time) + "SetTarget( " + std::to_string(target) + " ) on chn "
                      + std::to_string(channel) + "\r\n")
        , channel_(channel)
        , target_(target)
    {
    }

    // The effect draws into the new target from its next render on; a channel whose effect
    // has expired holds none, and nothing changes.
    void fire() override
    {
        if (isChannelIndex(channel_) && channels[channel_].effect) {
            channels[channel_].effect->target = target_;
        }
    }

private:
    std::int32_t channel_;
    std::int32_t target_;
};

class SetTargetFactory final : public CommandFactory {
public:
    std::unique_ptr<Command> create(std::int32_t time, const CommandArguments& arguments) const override
    {
        if (arguments.size() < 2) {
            return nullptr;
        }
        return std::make_unique<SetTargetCommand>(time, arguments[0].intValue, arguments[1].intValue);
    }
};

const SetTargetFactory factory;
const CommandKindRegistration registration{7, factory};

} // namespace
