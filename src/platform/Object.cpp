/*
 * Gives each object an id and a life cell.
 */
#include "platform/Object.h"

namespace vex {

namespace {
uint32_t nextObjectId = 1;
}

Object::Object() : cell_(new detail::LifeCell), id_(nextObjectId++) { cell_->object = this; }

Object::Object(const Object&) : Object() {}

Object& Object::operator=(const Object&) { return *this; }

Object::~Object() {
    // Cleared before the release, so weak references that still hold the cell read null.
    cell_->object = nullptr;
    cell_->Release();
}

}  // namespace vex
