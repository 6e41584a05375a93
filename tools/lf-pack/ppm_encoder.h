#pragma once
// PPMd blocks of the RAR 2.9 ("method 29") stream: a file coded symbol by symbol by the
// variant H model instead of LZ. The block opens with its flags byte (the PPMd bit, the
// escape byte given, a fresh model or the one the previous block left, the model order), the
// model's memory in MB less one (fresh models only) and the escape byte; then the range coder's
// bytes. Inside, the escape byte followed by 1 stands for the escape byte itself, and followed
// by 2 ends the file; the unpacker then reads the next file's block from its start.
//
// One encoder follows one unpacker's model: in a solid chain a block may go on with the model
// of the chain's last PPMd block, so the encoder must be told when a block it wrote was not used.
#include "ppm_model.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct PpmSettings {
    unsigned order = 8;      // longest context, in symbols: 2 to 16, then 19, 22, ... 64
    unsigned megabytes = 16; // the model's memory, which the unpacker allocates too: 1 to 256

    // The order values the flags byte can carry.
    static bool validOrder(unsigned order);
    // Empty when the settings are valid, else what is wrong with them.
    std::string problem() const;
};

class PpmEncoder {
public:
    explicit PpmEncoder(const PpmSettings& settings);

    // Codes `data` as one block ended by the end-of-file escape. With `continueModel` the
    // block goes on with the model of the last block written, when there is one that the
    // unpacker saw; otherwise it starts a fresh model.
    std::vector<std::uint8_t> compress(std::span<const std::uint8_t> data, bool continueModel);

    // The last block was not used: the unpacker's model is not this one any more.
    void forget() { current_ = false; }

private:
    PpmSettings settings_;
    PpmModel model_;
    bool current_ = false;
};
