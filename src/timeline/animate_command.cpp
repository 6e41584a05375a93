// Animate (type code 2): creates its effect through the EffectRegistry while the script loads
// and, when fired, places it on its channel.
#include "common/text_failure.h"
#include "timeline/channel.h"
#include "timeline/command.h"
#include "timeline/command_type_table.h"
#include "timeline/effect.h"
#include "timeline/effect_registry.h"
#include "timeline/wrapping_time.h"

namespace {

// Effect type name, start offset, duration, render target, channel; parameters follow.
constexpr std::size_t fixedArguments = 5;

class AnimateCommand final : public Command {
public:
    // An inert command has channel -1, no effect and no text.
    AnimateCommand(std::int32_t time, std::string text, std::int32_t channel, std::unique_ptr<Effect> effect)
        : Command(time, std::move(text))
        , channel_(channel)
        , effect_(std::move(effect))
    {
    }

    ~AnimateCommand() override
    {
        if (!effect_) {
            return;
        }
        // A channel must never point at a destroyed effect, whatever the shutdown order.
        for (Channel& channel : channels) {
            if (channel.effect == effect_.get()) {
                channel.effect = nullptr;
                channel.active = false;
            }
        }
        EffectRegistry::instance().remove(*effect_);
    }

    // An effect already on the channel is replaced without being released; the channel's
    // enabled flag is left as it is.
    void fire() override
    {
        if (channel_ == -1) {
            return;
        }
        channels[channel_].effect = effect_.get();
        channels[channel_].active = true;
    }

private:
    std::int32_t channel_;
    std::unique_ptr<Effect> effect_;
};

class AnimateFactory final : public CommandFactory {
public:
    std::unique_ptr<Command> create(std::int32_t time, const CommandArguments& arguments) const override
    {
        // A record too short for the fixed arguments is dropped, like any malformed record.
        if (arguments.size() < fixedArguments) {
            return nullptr;
        }
        const std::string& typeName = arguments[0].text;
        const std::int32_t startOffset = arguments[1].intValue;
        const std::int32_t duration = arguments[2].intValue;
        const std::int32_t target = arguments[3].intValue;
        const std::int32_t channel = arguments[4].intValue;
        if (!isChannelIndex(channel)) {
            return std::make_unique<AnimateCommand>(time, std::string(), -1, nullptr);
        }
        const CommandArguments parameters(arguments.begin() + fixedArguments, arguments.end());
        std::unique_ptr<Effect> effect = EffectRegistry::instance().create(
            typeName, wrappingSubtract(time, startOffset), wrappingAdd(time, duration), target, parameters);
        if (!effect) {
            raiseFailure("Unsupported effect \"" + typeName + "\"");
        }
        std::string name = typeName;
        if (typeName == "Scene") {
            name += " " + argumentAt(parameters, 0).text;
        }
        std::string text = commandLogPrefix(time) + "Animate( " + name + " ) on chn " + std::to_string(channel) + "\r\n";
        return std::make_unique<AnimateCommand>(time, std::move(text), channel, std::move(effect));
    }
};

const AnimateFactory factory;
const CommandKindRegistration registration{2, factory};

} // namespace
