/*
 * Casts physics rays for screen touches and line-of-sight checks, and logs the call stack in
 * readable form. Collider queries gather a hit list through allHits and take its front entry,
 * while the sight checks ask the physics world only whether something is in the way. Without a
 * running engine there are no hits, so a path counts as clear. The stack log stands apart and
 * shares no state with the ray queries.
 */
#include "util/Utils.h"

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/Camera.h"
#include "platform/ui/Canvas.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace vx {

namespace {

std::vector<RaycastHit> allHits(Vector3 origin, Vector3 direction, float distance, uint32_t mask) {
    Engine* e = Engine::current();
    if (!e) return {};
    return PhysicsWorld::of(*e).raycastAll(origin, direction, distance, mask);
}

// Takes the hit that raycastAll listed first. An empty list gives null, so a miss and an absent
// engine look the same to callers.
Collider* firstCollider(const std::vector<RaycastHit>& hits) {
    return hits.empty() ? nullptr : hits.front().collider.get();
}

// backtrace_symbols gives "module(mangled+0xoffset) [0xaddress]"; the function name is
// demangled when it can be, and the module's own offset is kept when there is no name.
std::string describeFrame(const char* symbol) {
    // For "app(_Z3foov+0x1c) [0x55]" open is 3, plus is 11 and close is 16; the 7 characters
    // between open and plus demangle to "foo()", and the result is "foo() (app)".
    std::string text(symbol);
    const size_t open = text.find('(');
    // The search starts at the parenthesis because a module name can itself contain a plus, as
    // libstdc++ does.
    const size_t plus = text.find('+', open == std::string::npos ? 0 : open);
    const size_t close = text.find(')', open == std::string::npos ? 0 : open);
    if (open == std::string::npos || close == std::string::npos) return text;
    const std::string module = text.substr(0, open);
    const std::string mangled = text.substr(
        open + 1, (plus != std::string::npos && plus < close ? plus : close) - open - 1);
    // "app(+0x1c) [0x55]" has no name and comes back as "app(+0x1c)".
    if (mangled.empty()) return module + text.substr(open, close - open + 1);
    int status = 0;
    // __cxa_demangle allocates with malloc, hence std::free as the deleter. A plain C name such as
    // main fails to demangle and is printed as it stands.
    std::unique_ptr<char, void (*)(void*)> demangled(
        abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status), std::free);
    return std::string(status == 0 && demangled ? demangled.get() : mangled.c_str()) + " (" +
           module + ")";
}

} // namespace

GameObject* Utils::canvasObject() {
    Canvas* canvas = getCanvas();
    return canvas ? &canvas->gameObject() : nullptr;
}

// The z of touchpoint is dropped; without a main camera the list is empty.
std::vector<RaycastHit> Utils::getTouchPointCollider(Vector3 touchpoint, float maxDistance,
                                                     uint32_t layerMask) {
    Camera* camera = Camera::main();
    if (!camera) return {};
    const Ray ray = camera->screenPointToRay({touchpoint.x, touchpoint.y});
    return allHits(ray.origin, ray.direction, maxDistance, layerMask);
}

Collider* Utils::hitTestScreen(Vector3 touchPoint, float maxDistance, uint32_t layermask) {
    return firstCollider(getTouchPointCollider(touchPoint, maxDistance, layermask));
}

Collider* Utils::getRayCaseCollider(Vector3 position, Vector3 direction, float distance,
                                    uint32_t layerMask) {
    return firstCollider(allHits(position, direction, distance, layerMask));
}

bool Utils::isEmptyOnDirection(Vector3 position, Vector3 direction, float distance,
                               uint32_t layerMask) {
    Engine* e = Engine::current();
    return !e || !PhysicsWorld::of(*e).raycast(position, direction, distance, layerMask);
}

// The gap between the points is the ray's distance: 5 for (0,0,0) and (3,0,4).
bool Utils::canSeeBetweenPositions(Vector3 pos1, Vector3 pos2, uint32_t layermask) {
    const Vector3 delta = pos2 - pos1;
    return isEmptyOnDirection(pos1, delta, delta.magnitude(), layermask);
}

bool Utils::canSeeBetweenPositions(Vector3 pos1, Vector3 pos2) {
    return canSeeBetweenPositions(pos1, pos2, lineOfSightMask());
}

uint32_t Utils::lineOfSightMask() {
    Engine* e = Engine::current();
    if (!e) return AllLayers;
    // The mask is inverted: objects on these four layers do not block the view, while those on
    // other layers do.
    return ~e->layers().getMask({"enemy", "rocket", "vehicle", "vehicle_debris"});
}

void Utils::printStackLog() {
    void* frames[128];
    const int count = backtrace(frames, 128);
    // backtrace_symbols returns one malloc block that holds the pointers and their strings, so a
    // single free releases it all. It can be null, and then frame numbers are logged instead.
    std::unique_ptr<char*, void (*)(void*)> symbols(backtrace_symbols(frames, count), std::free);
    // The trace starts at the caller: past this function's own frame, which is not always
    // the first (a sanitizer puts its wrapper of backtrace before it).
    int first = 1;
    // If no frame resolves to this function's start address, first stays 1 and only the innermost
    // frame is skipped.
    for (int i = 0; i < count; ++i) {
        Dl_info info;
        if (dladdr(frames[i], &info) &&
            info.dli_saddr == reinterpret_cast<void*>(&Utils::printStackLog)) {
            first = i + 1;
            break;
        }
    }
    std::string text = "Stack Info:";
    for (int i = first; i < count; ++i) {
        text += " at ";
        text += symbols ? describeFrame(symbols.get()[i]) : std::to_string(i);
    }
    Log::info(text);
}

} // namespace vx
