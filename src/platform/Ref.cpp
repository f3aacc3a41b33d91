/*
 * No copy session is active at start, so copied references go unnoted.
 */
#include "platform/Ref.h"

namespace vex::detail {

RefRemapSession* RefRemapSession::active = nullptr;

}  // namespace vex::detail
