// EffectEvent (type code 8): forwards two values to the effect a channel currently holds. It
// writes no log line.
#include "timeline/channel.h"
#include "timeline/command.h"
#include "timeline/command_type_table.h"
#include "timeline/effect.h"

namespace {

class EffectEventCommand final : public Command {
public:
    EffectEventCommand(std::int32_t time, std::int32_t channel, std::int32_t a, std::int32_t b)
        : Command(time, std::string())
        , channel_(channel)
        , a_(a)
        , b_(b)
    {
    }

    void fire() override
    {
        // The channel index is checked at fire time, not at load, so an out-of-range channel makes
        // the command do nothing; a disabled channel's effect still receives the event.
        if (isChannelIndex(channel_) && channels[channel_].effect) {
            channels[channel_].effect->onEvent(a_, b_);
        }
    }

private:
    std::int32_t channel_;
    std::int32_t a_;
    std::int32_t b_;
};

class EffectEventFactory final : public CommandFactory {
public:
    std::unique_ptr<Command> create(std::int32_t time, const CommandArguments& arguments) const override
    {
        // Fewer than three arguments drops the record; extra ones are ignored, and text arguments
        // supply their leading integers.
        if (arguments.size() < 3) {
            return nullptr;
        }
        return std::make_unique<EffectEventCommand>(time, arguments[0].intValue, arguments[1].intValue,
                                                    arguments[2].intValue);
    }
};

const EffectEventFactory factory;
const CommandKindRegistration registration{8, factory};

} // namespace
