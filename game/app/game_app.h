// The application object: the launch sequence and the two background / foreground handlers.
//
// The host's first renderer initialisation creates the one `GameApp` of the process (see
// app_entry.h) and calls `applicationDidFinishLaunching`, which fixes the design frame, the device
// class and the persistent keys, starts the menu music silently, reports the language to the host
// and runs the home screen as the first scene. The object has no data of its own: everything it
// sets lives in the globals of globals.h and in the engine's store. It is never destroyed while the
// game runs (a relaunch of the headless runner forgets it, as a new process would).
//
// Main thread only; needs the engine context (director, audio engine, store).
#pragma once

class GameApp {
public:
    // The launch sequence; always true.
    bool applicationDidFinishLaunching();
    // Pauses every action and timer and silences music and sound effects (music keeps its place).
    void applicationDidEnterBackground();
    // Resumes, and brings music and effects back only where their switches are on.
    void applicationWillEnterForeground();

    // Keys of the persistent store written or read at launch.
    static constexpr const char* kScaleRatioKey = "Scale_Ratio";
    static constexpr const char* kAdGravityBottomKey = "Ad_Gravity_Bottom";
    static constexpr const char* kIsLocalAppLanguageKey = "IsLocalAppLanguage";
    static constexpr const char* kMultiLanguageIdKey = "MyMultiLanguageID";
    static constexpr const char* kSpineResetDataKey = "SpineResetData";
    static constexpr const char* kSpineDataFlagPrefix = "SpineDataFlag_";
    static constexpr const char* kSpineIndexKey = "SpineIndex";
    static constexpr const char* kSpineFirstTimeKey = "IsAppOpenFirsTime_Spine";
    // First key of the stored skeleton-data list, and what launch leaves in "SpineResetData".
    static constexpr int kSpineFirstEntry = 1000;
    // The housekeeping loop visits at most this many entries: a stored count far beyond what the
    // game ever writes (a damaged store) must not keep the launch busy for minutes.
    static constexpr int kSpineMaxEntries = 256;

    // The language column chosen by the stored keys: "MyMultiLanguageID" when
    // "IsLocalAppLanguage" is true, else 0.
    static int storedLanguageId();
};
