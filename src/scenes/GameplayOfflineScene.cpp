/*
 * Builds the offline match in order: controllers, a table with isBot set, then the match flow,
 * which needs that table's endGameUI.
 */
#include "scenes/GameplayOfflineScene.h"

#include "platform/Engine.h"
#include "scenes/MatchFlowLayout.h"
#include "scenes/SceneControllers.h"
#include "scenes/TableLayout.h"

namespace vex {

void GameplayOfflineScene::Build(Engine& e) {
    SceneControllers::Build(e);
    TableLayout::Options options;
    options.isBot = true;
    TableLayout::Objects table = TableLayout::Build(e, options);
    MatchFlowLayout::Build(e, false, table.endGameUI);
}

}  // namespace vex
