// The vexlorn executable: the desktop game, or a headless run for tests, bots and replays.
#include "app/DesktopRunner.h"
#include "app/HeadlessRunner.h"
#include "app/RunOptions.h"
#include "app/SceneTool.h"

#include <CLI/CLI.hpp>

#include <cstdio>

// Fills one RunOptions from the command line, then hands over to exactly one of three runners: the
// scene tool, the headless run or the desktop game. The runner's result becomes the exit code; a
// command line that cannot be parsed ends with 2 before any of them starts.
int main(int argc, char** argv) {
    vx::app::RunOptions o;
    CLI::App cli{"Vexlorn: bees carry honey to the hive; honey earns coins; coins grow the hive.",
                 "vexlorn"};
    cli.footer(R"(Examples:
  vexlorn                                   open the game (headless autoplay without a display)
  vexlorn --headless --seconds 60 --dump out.json
  vexlorn --headless --seed 1 --script play.json --dump out.json --data-dir /tmp/vx
  vexlorn --headless --autoplay --seconds 1800 --data-dir /tmp/vx
  xvfb-run -a vexlorn --headless --autoplay --seconds 20 --screenshot shot.png --screenshot-at 20
  vexlorn scene rope.json --object rope/chain --command "Create Chain")");
    cli.add_flag("--headless", o.headless, "Run without a window, on a virtual clock");
    cli.add_option("--data-dir", o.dataDir, "Folder of the preferences store and events.jsonl");
    cli.add_option("--assets", o.assetsDir, "Folder of the game's assets");
    // Options are bound to the members of o by reference, and capture_default_str copies the
    // member's present value into the help text, so o must hold its defaults before this point.
    cli.add_option("--seed", o.randomSeed, "Seed of the shared random generator")->capture_default_str();
    // Zero is refused along with negatives, because a virtual clock with an empty step would not
    // advance.
    cli.add_option("--frame-time", o.frameTime, "Seconds per frame of the virtual clock")
        ->check(CLI::PositiveNumber)
        ->capture_default_str();
    // The handle is kept for the excludes below: giving both --seconds and --frames is a parse
    // error, so a run has at most one of the two limits from the command line.
    auto* secs = cli.add_option("--seconds", o.seconds, "Simulated seconds to run")
                     ->check(CLI::NonNegativeNumber);
    cli.add_option("--frames", o.frames, "Frames to run")
        ->check(CLI::NonNegativeNumber)
        ->excludes(secs);
    cli.add_option("--script", o.scriptPath, "JSON script of timed input");
    cli.add_option("--dump", o.dumpPath, "Write state snapshots (JSON array) to this file");
    cli.add_flag("--dump-scene", o.dumpScene, "Include the whole scene in every snapshot");
    cli.add_flag("--quiet", o.quiet, "No progress line and no info log on stderr");
    cli.add_flag("--autoplay", o.autoplay, "Let the built-in player play through the UI");
    cli.add_option("--fluid-threads", o.fluidThreads,
                   "Threads of the honey simulation (0: as the level says); same results")
        ->check(CLI::NonNegativeNumber);
    cli.add_option("--screenshot", o.screenshotPath,
                   "Write the frame at --screenshot-at to this PNG");
    cli.add_option("--screenshot-at", o.screenshotAt, "Simulated seconds of the screenshot")
        ->check(CLI::NonNegativeNumber);
    cli.add_option("--ready-delay", o.readyDelay, "Seconds until the publisher SDK is ready")
        ->check(CLI::NonNegativeNumber)
        ->capture_default_str();
    // Bound by reference like the members of o, so they have to live until the parse is done and
    // the tool has run.
    std::string sceneFile, objectPath, command;
    // The required options below are enforced only when the subcommand is used; a plain run needs
    // none of them.
    CLI::App* scene = cli.add_subcommand(
        "scene", "Run an authoring command (\"Create Chain\", \"Create Joints\") on an object of "
                 "a scene file and write the scene back");
    scene->add_option("file", sceneFile, "The scene file")->required();
    scene->add_option("--object", objectPath, "Path of the object in the scene")->required();
    scene->add_option("--command", command, "The command's name")->required();
    try {
        cli.parse(argc, argv);
    } catch (const CLI::Success& e) {
        return cli.exit(e);
    } catch (const CLI::ParseError& e) {
        std::fprintf(stderr, "vexlorn: %s (see --help)\n", e.what());
        return 2;
    }
    // True once the subcommand was parsed. Tested before the display check, so authoring never
    // starts a game.
    if (*scene) return vx::app::runSceneTool(sceneFile, objectPath, command, o.assetsDir);
    // Without a display the game still plays: headless, by itself, with progress.
    if (o.headless || !vx::app::hasDisplay()) {
        // Autoplay is forced only if the user neither asked for headless nor gave a script. With
        // no display, "--seconds 60" plays by itself, while adding --script leaves the input to
        // the script.
        if (!o.headless && o.scriptPath.empty()) o.autoplay = true;
        // Set after the test above, which has to see the flag as the user gave it.
        o.headless = true;
        return vx::app::runHeadless(o);
    }
    return vx::app::runDesktop(o);
}
