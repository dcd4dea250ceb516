// The game library seen through the runner's `GameEntry`: each call goes to the game's entry points.
#pragma once

#include "game_entry.h"

namespace runner {

class GameAdapter : public GameEntry {
public:
    void load() override;
    void initRenderer(int width, int height) override;
    void enterBackground() override;
    void enterForeground() override;
    void hostCallback(const std::string& name, const std::optional<std::string>& text) override;
    void reset() override;
    nlohmann::json dumpGlobals() override;
    nlohmann::json dumpScreen() override;
};

}  // namespace runner
