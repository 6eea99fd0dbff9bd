#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Transform.h"

namespace vx {

class Bee;

// One flower of the field; a bee claims it by setting `bee`.
class Flower final : public Component {
public:
    Ref<Bee> bee;
    Ref<Transform> top;
};

// A hole of the hive; a bee claims it by setting `bee`.
class NestHole final : public Component {
public:
    Ref<Bee> bee;
};

} // namespace vx
