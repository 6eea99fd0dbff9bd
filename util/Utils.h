#pragma once

// The static utility class of the game framework. Its operations are grouped by share; each
// share is implemented in its own source file, next to the subsystem it serves:
//   delayed calls and timers ........ tween/UtilsDelay.cpp
//   tween shortcuts ................. tween/UtilsTween.cpp
//   floating tips ................... ui/UtilsTips.cpp
//   audio and haptics ............... ui/UtilsAudio.cpp
//   reward fly effects .............. ui/UtilsReward.cpp
//   pointer and hierarchy ........... util/UtilsPointer.cpp
//   geometry, colour, rendering ..... util/UtilsGeometry.cpp
//   random, time, file, platform .... util/UtilsPlatform.cpp
//   canvas and screen ............... util/UtilsCanvas.cpp
//   components, queries, diagnostics  util/UtilsComponents.cpp
// Each share declares its members in its own section below; add to your section only.

#include "platform/android/AndroidBridge.h"
#include "platform/core/Color.h"
#include "platform/core/Engine.h"
#include "platform/core/Geometry.h"
#include "platform/core/Quaternion.h"
#include "platform/core/Ref.h"
#include "platform/core/Vector.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace vx {

class Actions;
class Animator;
class Collider;
struct RaycastHit;
class Transform;
class GameObject;
class Camera;
class Canvas;
class Material;
class RectTransform;
class Text;

class Utils {
public:
    Utils() = delete;

    // ---- delayed calls and timers ----
    // A wait of some seconds that then calls its action once. It runs on the component it is
    // started on and is dropped when that component's object is deactivated or destroyed first.
    class DelayRoutine {
    public:
        DelayRoutine(std::function<void()> action, float delaySeconds, bool realtime);
        // Hands the wait to the engine (unscaled seconds when realtime). A routine runs once:
        // a second start, or a start without an action, does nothing and answers false.
        bool start(Component& owner);

    private:
        std::function<void()> _action;
        float _delay;
        bool _realtime;
        bool _started = false;
    };
    // Even a zero delay ends on a later frame, never inside this call.
    static void runDelay(Component& mono, std::function<void()> action, float delay,
                         bool realtime = false);
    static DelayRoutine DelayFuc(std::function<void()> action, float delaySeconds, bool realtime);

    // A repeating timer ticked by its owner once per frame with the scaled frame time.
    class WaitObject {
    public:
        float waitTime = 0;
        std::function<void()> callback;
        // At the end of each period the surplus is dropped, then the callback runs.
        void update();
        float time() const { return _time; }

    private:
        float _time = 0;
    };

    // ---- tween shortcuts ----
    // Each one takes the object's first Actions of its kind (or adds one), sets it up from the
    // object's current state, plays it once and destroys it at the end, just before the
    // callback runs. A second call of the same kind while one plays restarts that component
    // from the current state; the first call's callback is then never called. A shortcut whose
    // object is destroyed first never calls back.
    static Ref<Actions> AlphaTo(Transform& transform, float duration, float alphaFrom,
                                float alphaTo, std::function<void()> callback = {},
                                float delay = 0);
    // worldSpace: 0 world position, 1 local position, 2 a UI element's anchored position (an
    // error that changes nothing on other objects), anything else keeps the component's setup.
    // The end point follows moveTo.
    static Ref<Actions> MoveTo(Transform& transform, float duration, Transform& moveTo,
                               int worldSpace = 0, std::function<void()> callback = {},
                               float delay = 0);
    static Ref<Actions> MoveTo(Transform& transform, float duration, Vector3 position,
                               int worldSpace = 0, std::function<void()> callback = {},
                               float delay = 0);
    // From the current local scale; worldSpace is stored but the scale is local in any case.
    static Ref<Actions> ScaleTo(Transform& transform, float duration, Vector3 scale,
                                bool worldSpace = true, std::function<void()> callback = {},
                                float delay = 0);
    // From the current Euler angles (world or local), each in [0, 360).
    static Ref<Actions> RotateTo(Transform& transform, float duration, Vector3 rotation,
                                 bool worldSpace = true, std::function<void()> callback = {},
                                 float delay = 0);
    // The end angles follow target.
    static Ref<Actions> RotateTo(Transform& transform, float duration, Transform& target,
                                 bool worldSpace = true, std::function<void()> callback = {},
                                 float delay = 0);
    // An orbit about the world axis through center; without one, about the component's stored
    // centre (the world origin on a new component).
    static Ref<Actions> RotateAround(Transform& transform, float duration, Transform* center,
                                     Vector3 axis, float angleFrom, float angleTo,
                                     std::function<void()> callback = {}, float delay = 0);

    // ---- floating tips ----
    // A tip from "prefabs/tip_text" under the canvas at pos (canvas coordinates): waits delay,
    // rises 100 units (or sinks, when down) in duration seconds with its other tweens, then goes
    // and calls cb. A hexcolor of six hex digits recolours its title.
    static GameObject* tipText(Vector3 pos, const std::string& text, float duration = 1,
                               float delay = 0, const std::string& hexcolor = {},
                               const std::string& icon = {}, bool down = false,
                               std::function<void()> cb = {});
    // The tip at (xoffset, yoffset + 200).
    static GameObject* tipText(const std::string& text, float duration = 1, float delay = 1,
                               const std::string& hexcolor = {}, float xoffset = 0,
                               float yoffset = 0, bool down = false,
                               std::function<void()> cb = {});
    static GameObject* tipTextWorldSpace(Vector3 wpos, const std::string& text,
                                         const std::string& icon = {}, float duration = 1,
                                         float delay = 0, const std::string& hexcolor = {});
    // A tip from "prefabs/canvas_tip_text" in the world, rising one unit.
    static GameObject* tipTextInWorldSpace(Vector3 pos, const std::string& text,
                                           float duration = 1, float delay = 0,
                                           const std::string& hexcolor = {},
                                           const std::string& icon = {});
    // One floating number tip per key; numbers for a key whose tip still floats add into it.
    static GameObject* showTipNumber(const std::string& key, int number, float duration,
                                     float delay, bool moveDown, const std::string& hexcolor,
                                     float xoffset, float yoffset);
    static void delayTipText(GameObject* go, float delay);
    static void showSealText(const std::string& text, float duration = 0.25f,
                             float stayTime = 2, float angle = 12, float xpos = -100);
    // The number tip floating for each key.
    static inline std::map<std::string, Ref<GameObject>> s_objectByKey;

    // ---- audio and haptics ----
    // Plays the audio resource on the canvas's audio source, unless the sound switch is off.
    // With self, after delay seconds of game time on self, always once; otherwise at once, once
    // over whatever plays, or as the source's looping clip.
    static void playAudio(const std::string& path, bool loop = false, float volumn = 1,
                          Component* self = nullptr, float delay = 0);
    // A new object "audio_obj" at the position plays the clip once and goes after 10 s.
    static void playAudioInPosition(const std::string& name, Vector3 position);
    // 0 light, 1 medium, 2 heavy; nothing when the vibration switch is off.
    static void vibrate(int type);

    // ---- reward fly effects ----
    // Coins from "prefabs/coin" under the canvas fly from one world position to another, 0.05 s
    // apart, the last one made first, each bent sideways by at most offsetScale at mid-flight;
    // each goes on arrival, then callback gets its index. Nothing for an amount of 0 or less.
    static void coinsFlyToPosition(int amount, Vector3 from, Vector3 to,
                                   std::function<void(int)> callback = {}, float scale = 1,
                                   float offsetScale = 1);
    // One copy of itemTemplate (its first Actions a MoveTo in canvas coordinates) flies from
    // one canvas point to another in 0.6 s and goes; cb then gets the finished tween.
    static void flyRubyTo(const GameObject* itemTemplate, Vector3 from, Vector3 to,
                          std::function<void(Actions&)> cb = {});
    // Ten copies fly from random points of rect to targetPos, 0.1 s apart, 0.5 s each.
    static void showRandomEffect(const GameObject* itemTemplate, Rect rect, Vector3 targetPos);

    // ---- pointer and hierarchy ----
    // A UI element with raycast target on lies under the current pointer.
    static bool IsPointerOverGameObject();
    // The engine's button state, and the pointer not over UI (tested only when the state is true).
    static bool GetMouseButtonDown(int button);
    static bool GetMouseButton(int button);
    static bool GetMouseButtonUp(int button);
    // Destroys the children of trans (only those named filterName exactly, when given).
    static void DestroyAllChildren(Transform* trans, bool immediate = true,
                                   const std::string* filterName = nullptr);
    static void loopChildren(Transform* parent, const std::function<void(Transform*, int)>& cb);
    // Children whose object name starts with name; the index is among all children.
    static void loopObjectChildren(Transform* parent, const std::string& name,
                                   const std::function<void(Transform*, int)>& cb);
    // A selectable button has the children "image_sel" (selected look) and "image".
    static void setButtonSel(Transform* btn, bool selected);
    static bool isButtonSelected(Transform* btn);

    // ---- geometry, colour, rendering ----
    // Blend set-ups of a material.
    enum class RenderingMode { Opaque = 0, Cutout = 1, Fade = 2, Transparent = 3 };
    // A box at target's position grown around its (active descendants') renderers' world boxes,
    // or around their meshes' local boxes; without children, the first one found replaces it.
    static Bounds GetBounds(GameObject* target, bool include_children = true,
                            bool isMeshBounds = false);
    // The texture colour where r hits a mesh collider within 1 unit; clr is opaque black and
    // the answer false when anything on the way is missing.
    static bool getHitColorFromRay(const Ray& r, Color& clr);
    // Modes outside the enumeration change nothing.
    static void SetMaterialRenderingMode(Material* material, RenderingMode renderingMode);
    // RRGGBBAA in upper case; channels are not clamped (above 1 gives more digits).
    static std::string ColorToHex(Color color);
    // RRGGBB or RRGGBBAA after an optional "0x"; opaque black for text that is not that.
    static Color HexToColor(std::string_view hex);
    // Hue runs straight across [0, 1], never around the short side of the wheel.
    static Color lerpColorHSV(Color a, Color b, float t);
    static Color getGradulColor(float t);
    static Color colorByIndex(int idx);
    static Color getPresetColorByIndex(int index);
    // The border points of a width x height grid centred on the origin, counter-clockwise from
    // the bottom-left corner; cap repeats that corner at the end.
    static void loopSquareCircle(int width, int height, const std::function<void(Vector2)>& cb,
                                 bool cap = false);
    // Rises from min toward max by a tenth of the remaining gap per level.
    static float getValueByLevel(float min, float max, int level);
    // Added to the index of colorByIndex.
    static inline int s_offset_index = 0;

private:
    static const char* const s_colors[5];

public:
    // ---- random, time, file, platform ----
    // A shuffle pass swaps each position, first to last, with one drawn uniformly from the whole
    // list: one draw per element from the current engine's shared generator, in that order, so
    // restarting the generator from the same seed repeats every result below. Its orders are not
    // all equally likely. Without a current engine the shuffles throw std::logic_error.
    // 0 .. count - 1 after six passes (6 x count draws); empty for count <= 0.
    static std::vector<int> RandomIndexArray(int count);
    // loop copies of array one after another, each shuffled by one pass of its own.
    template <class T> static std::vector<T> randomList(const std::vector<T>& array, int loop = 1) {
        std::vector<T> result;
        for (int i = 0; i < loop; ++i) {
            std::vector<T> copy(array);
            shufflePass(copy);
            result.insert(result.end(), copy.begin(), copy.end());
        }
        return result;
    }
    // One copy of array shuffled by loop passes; loop <= 0 keeps the input order.
    template <class T>
    static std::vector<T> randomArray(const std::vector<T>& array, int loop = 1) {
        std::vector<T> copy(array);
        for (int i = 0; i < loop; ++i)
            shufflePass(copy);
        return copy;
    }
    template <class T, size_t N>
    static std::vector<T> randomArray(const std::array<T, N>& array, int loop = 1) {
        return randomArray(std::vector<T>(array.begin(), array.end()), loop);
    }
    template <class T> static std::vector<T> copyList(const std::vector<T>& array) { return array; }
    // Ascending by comparison: a "less" returning bool, or a three-way one returning a number
    // (negative when a comes first). The order of equal elements is not defined.
    template <class T, class Comparison>
    static std::vector<T> sortList(const std::vector<T>& array, Comparison comparison) {
        std::vector<T> sorted(array);
        using R = std::invoke_result_t<Comparison&, const T&, const T&>;
        if constexpr (std::is_same_v<R, bool>)
            std::sort(sorted.begin(), sorted.end(), comparison);
        else
            std::sort(sorted.begin(), sorted.end(),
                      [&](const T& a, const T& b) { return comparison(a, b) < 0; });
        return sorted;
    }
    // Seconds (or milliseconds) since 1970-01-01 00:00:00 UTC, rounded to nearest, halves to even.
    static int64_t GetTimeStamp(bool use_seconds = true);
    // Always the empty text.
    static std::string findNameFromUrl(std::string_view url);
    // After the last ".", wherever it is (a dot in a folder name counts); empty without one.
    static std::string findExtNameFromUrl(std::string_view url);
    // Before the last "/", else before the last backslash, else path itself.
    static std::string backDir(std::string_view path);
    // backDir of the application data path (the asset root on the desktop) + "/Documents", then
    // "/doc_" + doc_id unless doc_id is -1.
    static std::string documentFilePath(int doc_id = -1);
    // Bytes of the regular file at filename; 0 when there is none (missing, a folder).
    static int64_t getFileSize(const std::string& filename);
    // Seconds of the controller's first clip named exactly stateName; 0 when anything is missing.
    static float getAnimationClipLength(const Animator* animator, std::string_view stateName);
    // Layer 0's state length x (normalized time mod 1), the sign of the normalized time kept.
    static float getCurrentAnimationTime(const Animator* animator);
    // Calls name with args on the current Android activity, ignoring any result; nothing
    // happens without one (always so on the desktop).
    static void callMainActivityJavaFunction(std::string_view name,
                                             const std::vector<AndroidBridge::Value>& args);
    // The installed package's version code; 0 when there is no package (the desktop).
    static int GetAppVersionCode();

private:
    template <class T> static void shufflePass(std::vector<T>& list) {
        Random& random = sharedRandom();
        const int n = static_cast<int>(list.size());
        for (int i = 0; i < n; ++i)
            std::swap(list[i], list[random.range(0, n)]);
    }
    static Random& sharedRandom();
    // "min-max" holding the version code; false for other text and without a package.
    static bool isIncludeVersion(std::string_view str);
    // The player class, opened on the first activity call.
    static inline AndroidBridge::ClassHandle s_class;

public:
    // ---- canvas and screen ----
    // The active object "Canvas"'s canvas, looked up again only once the cached one is gone.
    static Canvas* getCanvas();
    static Rect getCanvasRect();
    static Rect getControlRect(Transform* t);
    // Of the object "Canvas", looked up on every call.
    static Rect getScreenRect();
    // Screen height over the canvas scaler's reference height (1 without a scaler).
    static float getCanvasScale();
    static Rect makeRect(float centerx, float centery, float width, float height);
    static Vector3 randomPositionInRect(Rect rect);
    // Roots only, inactive ones included.
    static GameObject* FindTopObject(std::string_view name);
    // wpos seen by camera (the main one when none) in rect's local plane, z = 0; rect defaults
    // to the canvas object's own.
    static Vector3 worldPositionToRectTransformPosition(Vector3 wpos, RectTransform* rect = nullptr,
                                                        Camera* camera = nullptr);
    static Vector2 ScreenPtToRectPoint(Vector2 screen, RectTransform* rect,
                                       Camera* camera = nullptr);
    // Pixels of message in tex's font, size and style.
    static int CalculateLengthOfText(std::string_view message, Text* tex);
    // Sets the label's width to its string's, keeping its anchors.
    static void FitLableWith(Text* text);
    // Emptied by the engine when the canvas's object is destroyed (a scene change).
    static inline Ref<Canvas> s_canvas;

    // ---- components, queries, diagnostics ----
    // Runs createObjectAndDeleteSelf on every AutoCreateInstance of trans's object and its
    // active descendants, in search order. Lives beside AutoCreateInstance, in camera/.
    static void createAllCreators(Transform& trans);
    // The first T on the canvas's object; null without a canvas or without a T there.
    template <class T> static T* getMainScript() {
        GameObject* go = canvasObject();
        return go ? go->getComponent<T>() : nullptr;
    }
    template <class T> static T& makesureAddComponent(GameObject& go) {
        if (T* found = go.getComponent<T>()) return *found;
        return go.addComponent<T>();
    }
    // The component found, as a handle: it reads empty once the destroy has run.
    template <class T>
    static Ref<T> DestroyComponentIfExist(GameObject& go, bool immediate = true) {
        T* found = go.getComponent<T>();
        if (!found) return {};
        Ref<T> result(found);
        if (immediate)
            destroyImmediate(*found);
        else
            destroy(*found);
        return result;
    }
    // Hits of the main camera's ray through a screen point (pixels), nearest first; empty
    // without a main camera.
    static std::vector<RaycastHit> getTouchPointCollider(Vector3 touchpoint, float maxDistance,
                                                         uint32_t layerMask);
    static Collider* hitTestScreen(Vector3 touchPoint, float maxDistance, uint32_t layermask);
    static Collider* getRayCaseCollider(Vector3 position, Vector3 direction, float distance,
                                        uint32_t layerMask);
    static bool isEmptyOnDirection(Vector3 position, Vector3 direction, float distance,
                                   uint32_t layerMask);
    // Only the segment counts: what lies beyond pos2 does not block the view.
    static bool canSeeBetweenPositions(Vector3 pos1, Vector3 pos2, uint32_t layermask);
    static bool canSeeBetweenPositions(Vector3 pos1, Vector3 pos2);
    // Every layer but "enemy", "rocket", "vehicle" and "vehicle_debris" of the current engine.
    static uint32_t lineOfSightMask();
    // One info line: "Stack Info:" and the calling thread's stack, innermost caller first.
    static void printStackLog();

private:
    static GameObject* canvasObject();
};

} // namespace vx
