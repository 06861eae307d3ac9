// Reads arbitrary bytes as the game's configuration files, plain and as a scrambled twin, and validates the result;
// the reader must end with values or an error, never crash or hang, and validation must leave every divisor usable
// (a loading fade of 0 means no fade, never a negative one).
#include "engine/foundation/XMLParser.h"
#include "game/scene/GameConfig.h"
#include "game/scene/Scramble.h"

#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> bytes(data, data + size);
    for (int pass = 0; pass < 2; ++pass) {
        Vell::GameConfig config;
        Vell::XMLParser parser;
        parser.OpenBuffer("properties/config.xml", bytes);
        Vell::ExtractConfigData(parser, config);
        Vell::XMLParser local;
        local.OpenBuffer("properties/local.xml", bytes);
        Vell::ExtractLocalData(local, config);
        Vell::ValidateConfig(config);
        if (!(config.mLiftDivisor > 0 && config.mReturnTime > 0 && config.mFlightTime > 0 &&
              config.mFlightFadeTime > 0 && config.mFlightToMiddleTime > 0 && config.mLabelTime > 0) ||
            (config.mLoadingFade && *config.mLoadingFade < 0))
            std::abort();
        // The same bytes taken as a twin.
        Vell::ScrambleBytes(bytes);
    }
    return 0;
}
