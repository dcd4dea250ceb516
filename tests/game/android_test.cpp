// The device glue against a stand-in virtual machine: a JavaVM and a JNIEnv whose function tables
// hold only the entries the glue may use (any other entry is null and would crash the test) and
// record what the glue asks of them. The natives the glue registers are called back as the Java
// host would call them.
#include "jni_audio_backend.h"
#include "jni_host_backend.h"

#include "app/app_entry.h"
#include "app/globals.h"
#include "services/host_bridge.h"
#include "services/host_callbacks.h"

#include "engine/director.h"
#include "engine/files.h"
#include "engine/store.h"
#include "engine/trace.h"

#include <gtest/gtest.h>
#include <jni.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

// Checks the JNI glue in both directions: C++ host operations have to arrive as static Java calls,
// and registered natives called from the test have to reach the game. The function table entries
// find the running test's FakeVm through one global pointer; its flags choose which step fails,
// and its lists and counters record what happened. The fixture installs that pointer and a trace
// sink before each test, then unloads the library and checks that global references balance.
// JNI_OnLoad has to run before a test asks for a native, since the map of natives is filled
// through it.
extern "C" jint JNI_OnLoad(JavaVM* vm, void* reserved);
extern "C" void JNI_OnUnload(JavaVM* vm, void* reserved);

namespace {

// Deriving from the JNI string type lets a FakeString pointer travel through the glue as a
// jstring, and a static_cast in the table entries gets the text back.
struct FakeString : _jstring {
    std::string text;
};

struct FakeClass : _jclass {};

// The argument is set only for a method that takes exactly one string, so no argument and an empty
// text stay different. The defaulted comparison lets tests match whole calls.
struct JavaCall {
    std::string method;
    std::string signature;
    std::optional<std::string> arg;
    bool operator==(const JavaCall&) const = default;
};

// What the stand-in does wrong on request, and what it saw.
struct FakeVm {
    // Behaviour.
    bool threadAttached = true;        // GetEnv finds an environment
    bool attachFails = false;
    bool classMissing = false;         // FindClass: null and a pending exception
    bool classWithException = false;   // FindClass: a class, but an exception left pending
    std::set<std::string> missingMethods;     // GetStaticMethodID: null and a pending exception
    std::set<std::string> throwingMethods;    // the Java method throws
    std::set<std::string> undeclaredNatives;  // RegisterNatives fails with an exception
    bool newStringFails = false;
    bool stringCharsFail = false;      // GetStringUTFChars: out of memory

    // Record.
    std::vector<std::string> foundClasses;
    std::vector<std::pair<std::string, std::string>> lookups;  // GetStaticMethodID
    std::vector<JavaCall> calls;
    std::vector<std::string> written;  // every call as "name(arguments)", strings by their text
    std::map<std::string, int> results;  // what an int method returns, by name (0 when absent)
    // Keyed by name, so registering again replaces an entry. The stored struct holds the glue's
    // own name and signature pointers, not copies of the characters.
    std::map<std::string, JNINativeMethod> natives;
    int attaches = 0;
    int liveLocals = 0;         // local references made and not yet deleted
    int liveGlobals = 0;
    int charsOut = 0;           // GetStringUTFChars not yet released
    bool pending = false;       // a Java exception is pending
    bool callWithPending = false;  // a JNI function other than the exception ones ran with one pending

    FakeClass hostClass;
    FakeClass globalClass;
    // A deque keeps its elements in place when it grows at the end, so a string already handed out
    // as a jstring stays valid while more are made. A vector could move them.
    std::deque<FakeString> strings;
    std::vector<std::pair<std::string, std::string>> methods;  // by jmethodID - 1

    // After construction env and vm point at these two tables inside the same object, so a copied
    // FakeVm would still lead to the tables of the one it was copied from.
    JNINativeInterface_ functions{};
    JNIInvokeInterface_ invoke{};
    JNIEnv env{};
    JavaVM vm{};

    FakeVm();
    // Pass true for a string the glue asked for, which it has to delete as a local reference.
    // Strings a test passes in as arguments are not counted, because the caller owns them.
    FakeString* newString(std::string text, bool local)
    {
        strings.push_back(FakeString{});
        strings.back().text = std::move(text);
        if (local) ++liveLocals;
        return &strings.back();
    }
};

// The table entries are plain function pointers made from lambdas without captures, so they have
// no object of their own to work on. SetUp sets this pointer and TearDown clears it; fake() is
// valid only in between.
FakeVm* g_fake = nullptr;

FakeVm& fake()
{
    return *g_fake;
}

// JNI permits only a few functions, such as checking, clearing and releasing, while an exception
// is pending. The other entries call this first; it sets a flag that stays set, and TearDown turns
// the flag into a failure.
void checkNotPending()
{
    if (fake().pending) fake().callWithPending = true;
}

// The arguments of a call by its signature's parameters: texts, booleans, ints and floats.
std::string writtenArguments(const std::string& signature, const jvalue* args)
{
    std::string out;
    size_t index = 0;
    // The position moves through the signature by characters while the index moves by parameters;
    // it starts at 1 to skip the opening bracket. With "(Ljava/lang/String;Z)V", a path and true,
    // the result is "/c/a.mp3, true".
    for (size_t at = 1; at < signature.size() && signature[at] != ')'; ++index) {
        if (!out.empty()) out += ", ";
        const char kind = signature[at];
        if (kind == 'L') {
            const auto* text = static_cast<const FakeString*>(args[index].l);
            out += text ? text->text : "null";
            // A class name is skipped whole, up to its semicolon, or its letters would be read as
            // further parameters. The continue still advances the index.
            at = signature.find(';', at) + 1;
            continue;
        }
        // A float is written with six decimals and cut to four characters, so 0.5 becomes
        // "0.500000" and then "0.50".
        if (kind == 'Z') out += args[index].z ? "true" : "false";
        else if (kind == 'I') out += std::to_string(args[index].i);
        else if (kind == 'F') out += std::to_string(args[index].f).substr(0, 4);
        ++at;
    }
    return out;
}

// Entries of the JNIEnv table that fail on request keep to JNI's convention: they leave an
// exception pending and return null or an error code, without touching the reference counters. The
// glue then has to clear the exception before its next ordinary JNI call.
FakeVm::FakeVm()
{
    functions.FindClass = [](JNIEnv*, const char* name) -> jclass {
        checkNotPending();
        fake().foundClasses.push_back(name);
        if (fake().classMissing) {
            fake().pending = true;
            return nullptr;
        }
        // The reference is counted even when an exception is left pending with it, so the glue has
        // to delete the class as well as clear the exception.
        ++fake().liveLocals;
        if (fake().classWithException) fake().pending = true;
        return &fake().hostClass;
    };
    functions.ExceptionCheck = [](JNIEnv*) -> jboolean { return fake().pending ? JNI_TRUE : JNI_FALSE; };
    functions.ExceptionClear = [](JNIEnv*) { fake().pending = false; };
    functions.NewGlobalRef = [](JNIEnv*, jobject object) -> jobject {
        checkNotPending();
        EXPECT_EQ(object, &fake().hostClass);
        ++fake().liveGlobals;
        // The global reference is a different object from the local one, which lets the later
        // entries tell whether the glue passed the right kind.
        return &fake().globalClass;
    };
    functions.DeleteGlobalRef = [](JNIEnv*, jobject object) {
        EXPECT_EQ(object, &fake().globalClass);
        --fake().liveGlobals;
    };
    functions.DeleteLocalRef = [](JNIEnv*, jobject object) {
        EXPECT_NE(object, &fake().globalClass) << "a global reference deleted as a local one";
        // Deleting a null reference does nothing in JNI, so the count stays as it is.
        if (object) --fake().liveLocals;
    };
    functions.RegisterNatives = [](JNIEnv*, jclass cls, const JNINativeMethod* methods, jint count) -> jint {
        checkNotPending();
        EXPECT_EQ(cls, &fake().globalClass) << "natives registered on a local reference";
        for (jint i = 0; i < count; ++i) {
            // Registration stops at the first undeclared name: the entries before it in the same
            // batch are kept and those after it are not reached.
            if (fake().undeclaredNatives.count(methods[i].name)) {
                fake().pending = true;
                return JNI_ERR;
            }
            fake().natives[methods[i].name] = methods[i];
        }
        return JNI_OK;
    };
    functions.GetStaticMethodID = [](JNIEnv*, jclass cls, const char* name, const char* signature) -> jmethodID {
        checkNotPending();
        EXPECT_EQ(cls, &fake().globalClass);
        // Recorded before the check for a missing method, so a failed lookup is visible to the
        // tests too.
        fake().lookups.emplace_back(name, signature);
        if (fake().missingMethods.count(name)) {
            fake().pending = true;
            return nullptr;
        }
        fake().methods.emplace_back(name, signature);
        // The ID is the size of the list after the append, so the first method gets 1 and is found
        // at index 0. Null therefore remains free to mean that the lookup failed.
        return reinterpret_cast<jmethodID>(fake().methods.size());
    };
    functions.CallStaticVoidMethodA = [](JNIEnv*, jclass cls, jmethodID id, const jvalue* args) {
        checkNotPending();
        EXPECT_EQ(cls, &fake().globalClass);
        // A null ID wraps round to a huge index here, and at() throws for it instead of reading
        // outside the list.
        const auto& [name, signature] = fake().methods.at(reinterpret_cast<size_t>(id) - 1);
        JavaCall call{name, signature, std::nullopt};
        if (signature == "(Ljava/lang/String;)V") {
            const auto* text = static_cast<const FakeString*>(args[0].l);
            EXPECT_NE(text, nullptr);
            if (text) call.arg = text->text;
        }
        fake().calls.push_back(call);
        fake().written.push_back(name + "(" + writtenArguments(signature, args) + ")");
        // The exception comes after the call was recorded, so a throwing method still appears in
        // the lists; a missing method does not, because it never gets an ID.
        if (fake().throwingMethods.count(name)) fake().pending = true;
    };
    functions.CallStaticIntMethodA = [](JNIEnv* env, jclass cls, jmethodID id, const jvalue* args) -> jint {
        // Recording and throwing are shared with the void entry; only the return value is added
        // here.
        fake().functions.CallStaticVoidMethodA(env, cls, id, args);
        const std::string& name = fake().methods.at(reinterpret_cast<size_t>(id) - 1).first;
        // While an exception is pending the result is 0, whatever the test had set for this
        // method.
        return fake().pending ? 0 : fake().results[name];
    };
    functions.NewStringUTF = [](JNIEnv*, const char* bytes) -> jstring {
        checkNotPending();
        if (fake().newStringFails) {
            fake().pending = true;  // OutOfMemoryError
            return nullptr;
        }
        // The text is read up to its first zero byte, so a NUL inside it survives only in the
        // two-byte form C0 80 that the glue has to send.
        return fake().newString(bytes, true);
    };
    functions.GetStringUTFChars = [](JNIEnv*, jstring text, jboolean* isCopy) -> const char* {
        checkNotPending();
        EXPECT_NE(text, nullptr);
        if (isCopy) *isCopy = JNI_FALSE;
        if (fake().stringCharsFail) {
            fake().pending = true;
            return nullptr;
        }
        ++fake().charsOut;
        // The pointer leads into the FakeString itself, with no copy made, and the release entry
        // expects exactly this pointer back.
        return static_cast<FakeString*>(text)->text.c_str();
    };
    functions.ReleaseStringUTFChars = [](JNIEnv*, jstring text, const char* chars) {
        EXPECT_EQ(chars, static_cast<FakeString*>(text)->text.c_str());
        --fake().charsOut;
    };

    invoke.GetEnv = [](JavaVM*, void** env, jint version) -> jint {
        EXPECT_GE(version, JNI_VERSION_1_4);
        if (!fake().threadAttached) {
            *env = nullptr;
            return JNI_EDETACHED;
        }
        *env = &fake().env;
        return JNI_OK;
    };
    // A device's headers take JNIEnv** where a desktop JDK's take void**: either converts.
    invoke.AttachCurrentThread = [](JavaVM*, auto** env, void*) -> jint {
        // Failed attempts are counted too. A successful one marks the thread as attached, so the
        // next GetEnv finds the environment and no second attach is needed.
        ++fake().attaches;
        if (fake().attachFails) return JNI_ERR;
        fake().threadAttached = true;
        *env = &fake().env;
        return JNI_OK;
    };

    env.functions = &functions;
    vm.functions = &invoke;
}

// Keeps every trace event, to see what reached the game.
class Events : public engine::TraceSink {
public:
    void event(std::string_view ev, const nlohmann::json& fields) override
    {
        // The event's name is stored beside its fields under "ev", which count() relies on. The
        // fields have to be a JSON object or null; null turns into an object at the assignment.
        nlohmann::json e = fields;
        e["ev"] = std::string(ev);
        events.push_back(std::move(e));
    }
    std::vector<nlohmann::json> events;
};

using StringNative = void (*)(JNIEnv*, jclass, jstring);
using TwoStringNative = void (*)(JNIEnv*, jclass, jstring, jstring);
using SizeNative = void (*)(JNIEnv*, jclass, jint, jint);
using PlainNative = void (*)(JNIEnv*, jclass);
using TouchNative = void (*)(JNIEnv*, jclass, jint, jfloat, jfloat);
using CancelNative = void (*)(JNIEnv*, jclass, jint);

// Each test gets its own FakeVm, event list and temporary folder. The library under test keeps
// state for the whole process, so TearDown has to unload it before the next test loads it with
// another machine.
class AndroidGlue : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_fake = &m_fake;
        std::mt19937_64 rng(std::random_device{}());
        // The random number keeps tests running at the same time out of each other's folders. Only
        // "res" is created here; the "data" path that launch() passes on does not exist yet.
        m_root = std::filesystem::temp_directory_path() / ("moonpetal-android-" + std::to_string(rng()));
        std::filesystem::create_directories(m_root / "res");
        engine::setTraceSink(&m_events);
    }

    void TearDown() override
    {
        // The unload has to run while g_fake is still set, because deleting the global reference
        // goes through the function table. The checks below are meaningful only after it.
        JNI_OnUnload(&m_fake.vm, nullptr);
        EXPECT_EQ(m_fake.liveGlobals, 0) << "the host class outlives the library";
        EXPECT_FALSE(m_fake.callWithPending) << "a JNI function ran with an exception pending";
        engine::setTraceSink(nullptr);
        g_fake = nullptr;
        // With an error code the removal reports failure instead of throwing, so a folder that
        // cannot be deleted does not fail the test.
        std::error_code ec;
        std::filesystem::remove_all(m_root, ec);
    }

    // The map holds untyped pointers, so the caller has to name the function type that fits the
    // registered signature: "(IFF)V" needs TouchNative, for example. A name that was not
    // registered fails the test and gives null.
    template <typename Fn>
    Fn native(const std::string& name)
    {
        auto it = m_fake.natives.find(name);
        EXPECT_NE(it, m_fake.natives.end()) << name << " not registered";
        return it == m_fake.natives.end() ? nullptr : reinterpret_cast<Fn>(it->second.fnPtr);
    }

    jstring javaString(const std::string& text) { return m_fake.newString(text, false); }

    // The host's start: library load, the two folders, the renderer's first initialisation.
    void launch()
    {
        // Tests that have loaded the library already may still call launch(), as a second load
        // keeps the single global reference.
        ASSERT_EQ(JNI_OnLoad(&m_fake.vm, nullptr), JNI_VERSION_1_4);
        native<TwoStringNative>("nativeSetPaths")(&m_fake.env, &m_fake.globalClass,
                                                 javaString((m_root / "res").string()),
                                                 javaString((m_root / "data").string()));
        native<SizeNative>("nativeInit")(&m_fake.env, &m_fake.globalClass, 768, 1024);
        ASSERT_TRUE(app::isLaunched());
    }

    int count(const std::string& ev, const nlohmann::json& field = {}, const std::string& key = {}) const
    {
        int found = 0;
        for (const nlohmann::json& e : m_events.events) {
            // An empty key counts events by name alone; otherwise the field has to be present and
            // equal. The contains() check comes first because reading an absent key of a const
            // JSON object is undefined.
            if (e["ev"] == ev && (key.empty() || (e.contains(key) && e[key] == field))) ++found;
        }
        return found;
    }

    FakeVm m_fake;
    Events m_events;
    std::filesystem::path m_root;
};

TEST_F(AndroidGlue, LoadReportsTheVersionAndRegistersEveryNativeOnTheHostClass)
{
    EXPECT_EQ(JNI_OnLoad(&m_fake.vm, nullptr), JNI_VERSION_1_4);
    EXPECT_EQ(JNI_VERSION_1_4, app::kNativeInterfaceVersion);
    EXPECT_EQ(app::hostVirtualMachine(), &m_fake.vm);
    EXPECT_EQ(m_fake.foundClasses, std::vector<std::string>{MOONPETAL_ANDROID_HOST_CLASS});
    EXPECT_EQ(m_fake.liveLocals, 0);
    EXPECT_EQ(m_fake.liveGlobals, 1);

    const std::map<std::string, std::string> expected = {
        {"nativeSetPaths", "(Ljava/lang/String;Ljava/lang/String;)V"},
        {"nativeInit", "(II)V"},
        {"nativeRender", "()V"},
        {"nativeTouchesBegin", "(IFF)V"},
        {"nativeTouchesMove", "(IFF)V"},
        {"nativeTouchesEnd", "(IFF)V"},
        {"nativeTouchesCancel", "(I)V"},
        {"nativeKeyBack", "()V"},
        {"nativeOnPause", "()V"},
        {"nativeOnResume", "()V"},
        {"ScaleMyView", "(Ljava/lang/String;)V"},
        {"saveShareCallback", "()V"},
        {"isAdColonyAdAvailable", "()V"},
        {"AdColonyVideoShown", "()V"},
    };
    // Copied into a plain map so that one comparison catches a missing native, an extra one and a
    // wrong signature alike.
    std::map<std::string, std::string> registered;
    for (const auto& [name, method] : m_fake.natives) {
        registered[name] = method.signature;
        EXPECT_NE(method.fnPtr, nullptr) << name;
    }
    EXPECT_EQ(registered, expected);

    // A second load in the same process keeps one global reference, not two.
    EXPECT_EQ(JNI_OnLoad(&m_fake.vm, nullptr), JNI_VERSION_1_4);
    EXPECT_EQ(m_fake.liveGlobals, 1);
}

TEST_F(AndroidGlue, EveryHostOperationCallsItsStaticMethodWithItsText)
{
    ASSERT_EQ(JNI_OnLoad(&m_fake.vm, nullptr), JNI_VERSION_1_4);
    const std::string noText = "()V", oneText = "(Ljava/lang/String;)V";
    const struct {
        std::function<void()> operation;
        JavaCall expected;
    } cases[] = {
        {[] { demoClass::My_LanguageCodeIs(7); }, {"call_multilang", oneText, "7"}},
        {[] { demoClass::My_LanguageCodeIs(-1); }, {"call_multilang", oneText, "-1"}},
        {[] { demoClass::KELPromotion_ShowMoreButton(); }, {"showMore", noText, std::nullopt}},
        {[] { demoClass::KELPromotion_HideMoreButton(); }, {"hideMore", noText, std::nullopt}},
        {[] { demoClass::KELPromotion_ShowHomeScreenPopup(true); }, {"mainScreenTrue", noText, std::nullopt}},
        {[] { demoClass::KELPromotion_ShowHomeScreenPopup(false); }, {"mainScreenFalse", noText, std::nullopt}},
        {[] { demoClass::ShowFullScreenAd(); }, {"showInterstitialAd", noText, std::nullopt}},
        {[] { demoClass::Open_Share_Sheet(); }, {"SaveImageAndroidJNI", oneText, "Image_Save.png"}},
        {[] { demoClass::HomeBackKey(); }, {"getInstance", noText, std::nullopt}},
        {[] { demoClass::OpenStore(); }, {"openURL", oneText, demoClass::kStoreUrl}},
    };
    for (const auto& c : cases) {
        m_fake.calls.clear();
        // Each case expects exactly one lookup of its own. The two call_multilang cases both
        // expect it, so a method ID kept from the first would fail the second.
        m_fake.lookups.clear();
        c.operation();
        ASSERT_EQ(m_fake.calls.size(), 1u) << c.expected.method;
        EXPECT_EQ(m_fake.calls[0], c.expected);
        EXPECT_EQ(m_fake.lookups, (std::vector<std::pair<std::string, std::string>>{{c.expected.method, c.expected.signature}}));
        EXPECT_EQ(m_fake.liveLocals, 0) << c.expected.method << " leaks its text";
    }
    // The fake thread starts attached, so GetEnv alone has to be enough for all of these calls.
    EXPECT_EQ(m_fake.attaches, 0);
}

TEST_F(AndroidGlue, ADetachedThreadIsAttachedAndOneThatCannotBeIsSkipped)
{
    ASSERT_EQ(JNI_OnLoad(&m_fake.vm, nullptr), JNI_VERSION_1_4);
    // The first operation has to attach the thread; the second finds it attached and leaves the
    // count at 1.
    m_fake.threadAttached = false;
    demoClass::KELPromotion_ShowMoreButton();
    EXPECT_EQ(m_fake.attaches, 1);
    ASSERT_EQ(m_fake.calls.size(), 1u);
    demoClass::KELPromotion_HideMoreButton();
    EXPECT_EQ(m_fake.attaches, 1) << "an attached thread stays attached";

    m_fake.threadAttached = false;
    m_fake.attachFails = true;
    testing::internal::CaptureStderr();
    demoClass::ShowFullScreenAd();
    demoClass::ShowFullScreenAd();
    const std::string log = testing::internal::GetCapturedStderr();
    // Still the showMore and hideMore calls from above: neither attempt on the thread that cannot
    // attach reached Java.
    EXPECT_EQ(m_fake.calls.size(), 2u);
    EXPECT_NE(log.find("cannot attach"), std::string::npos) << log;
    // The first and the last occurrence are at the same place only when the text appears once,
    // although the operation failed twice.
    EXPECT_EQ(log.find("cannot attach"), log.rfind("cannot attach")) << "logged once:\n" << log;
    m_fake.threadAttached = true;  // the library unloads on a thread of the virtual machine
}

TEST_F(AndroidGlue, AMissingHostClassIsLoggedAndEveryCallIsSilent)
{
    for (const bool withClass : {false, true}) {
        SCOPED_TRACE(withClass ? "class with a pending exception" : "no class");
        m_fake.classMissing = !withClass;
        // In this round FindClass returns a class together with an exception. The glue has to
        // clear the exception, drop the local reference and treat the class as missing, so the
        // expectations are the same in both rounds.
        m_fake.classWithException = withClass;
        testing::internal::CaptureStderr();
        EXPECT_EQ(JNI_OnLoad(&m_fake.vm, nullptr), JNI_VERSION_1_4);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find(MOONPETAL_ANDROID_HOST_CLASS), std::string::npos) << log;
        EXPECT_FALSE(m_fake.pending);
        EXPECT_EQ(m_fake.liveLocals, 0);
        EXPECT_EQ(m_fake.liveGlobals, 0);
        EXPECT_TRUE(m_fake.natives.empty());
        // Without a host class an operation has to stop before any method lookup, not merely
        // before the call.
        demoClass::OpenStore();
        demoClass::KELPromotion_ShowMoreButton();
        EXPECT_TRUE(m_fake.lookups.empty());
        EXPECT_TRUE(m_fake.calls.empty());
    }
}

TEST_F(AndroidGlue, NoVirtualMachineOrNoEnvironmentAtLoadStillReportsTheVersion)
{
    EXPECT_EQ(JNI_OnLoad(nullptr, nullptr), JNI_VERSION_1_4);
    EXPECT_EQ(app::hostVirtualMachine(), nullptr);
    demoClass::ShowFullScreenAd();  // the bridge keeps working without a host

    m_fake.threadAttached = false;
    EXPECT_EQ(JNI_OnLoad(&m_fake.vm, nullptr), JNI_VERSION_1_4);
    // With no environment the load does not get as far as looking for the class, yet it still
    // returns the version.
    EXPECT_TRUE(m_fake.foundClasses.empty());
}

TEST_F(AndroidGlue, MissingThrowingAndUndeclaredMethodsAreClearedAndLoggedOnce)
{
    m_fake.undeclaredNatives = {"AdColonyVideoShown"};
    testing::internal::CaptureStderr();
    ASSERT_EQ(JNI_OnLoad(&m_fake.vm, nullptr), JNI_VERSION_1_4);
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("AdColonyVideoShown()V"), std::string::npos) << log;
    EXPECT_EQ(m_fake.natives.count("AdColonyVideoShown"), 0u);
    EXPECT_EQ(m_fake.natives.count("ScaleMyView"), 1u) << "one undeclared native skips only itself";
    // Of the 14 natives the glue registers, only the undeclared one is absent.
    EXPECT_EQ(m_fake.natives.size(), 13u);
    EXPECT_FALSE(m_fake.pending);

    m_fake.missingMethods = {"showMore"};
    m_fake.throwingMethods = {"openURL"};
    testing::internal::CaptureStderr();
    // The second round meets the same failures again: each has to be cleared every time but logged
    // only the first time.
    for (int i = 0; i < 2; ++i) {
        demoClass::KELPromotion_ShowMoreButton();
        EXPECT_FALSE(m_fake.pending);
        demoClass::OpenStore();
        EXPECT_FALSE(m_fake.pending);
    }
    demoClass::KELPromotion_HideMoreButton();
    log = testing::internal::GetCapturedStderr();

    for (const std::string name : {"showMore", "openURL"}) {
        const size_t first = log.find(name);
        EXPECT_NE(first, std::string::npos) << name << " not logged:\n" << log;
        EXPECT_EQ(first, log.rfind(name)) << name << " logged more than once:\n" << log;
    }
    // showMore is absent because its lookup failed before any call. openURL is there twice, since
    // a method that throws has still been called.
    EXPECT_EQ(m_fake.calls, (std::vector<JavaCall>{{"openURL", "(Ljava/lang/String;)V", demoClass::kStoreUrl},
                                                   {"openURL", "(Ljava/lang/String;)V", demoClass::kStoreUrl},
                                                   {"hideMore", "()V", std::nullopt}}));
    EXPECT_EQ(m_fake.liveLocals, 0) << "a thrown call leaks its text";

    // Without the string there is nothing to pass, so the Java method is not called and the count
    // stays at the three calls above.
    m_fake.newStringFails = true;
    demoClass::Open_Share_Sheet();
    EXPECT_FALSE(m_fake.pending);
    EXPECT_EQ(m_fake.calls.size(), 3u);
}

TEST_F(AndroidGlue, TextsReachTheVirtualMachineInItsOwnEncoding)
{
    // For U+1F338, subtracting 0x10000 leaves 0xF338; its upper bits give the surrogate D83C and
    // its lower ten bits DF38, each written in three bytes. An invalid sequence becomes one
    // replacement character, EF BF BD, and the byte after it is kept; two stray continuation bytes
    // become two.
    const struct {
        std::string in, out;
    } cases[] = {
        {"Image_Save.png", "Image_Save.png"},
        {"", ""},
        {"caf\xC3\xA9 \xE2\x82\xAC", "caf\xC3\xA9 \xE2\x82\xAC"},                 // two- and three-byte forms unchanged
        {std::string("a\0b", 3), "a\xC0\x80" "b"},                             // NUL
        {"\xF0\x9F\x8C\xB8", "\xED\xA0\xBC\xED\xBC\xB8"},                     // U+1F338 as two surrogates
        {"\xFF" "a", "\xEF\xBF\xBD" "a"},                                      // not UTF-8
        {"\xE2\x82", "\xEF\xBF\xBD"},                                          // cut short at the end
        {"\xE2\x82" "a", "\xEF\xBF\xBD" "a"},                                  // cut short in the middle
        {"\xC0\xAF" "a", "\xEF\xBF\xBD" "a"},                                  // overlong
        {"\xED\xA0\x80", "\xEF\xBF\xBD"},                                      // an encoded surrogate
        {"\xF4\x90\x80\x80", "\xEF\xBF\xBD"},                                  // beyond U+10FFFF
        {"\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD"},                              // stray continuation bytes
    };
    // The conversion needs no virtual machine, so it is tried before the library is loaded.
    for (const auto& c : cases) EXPECT_EQ(toModifiedUtf8(c.in), c.out) << c.in;

    // And through the bridge: what the Java method receives.
    ASSERT_EQ(JNI_OnLoad(&m_fake.vm, nullptr), JNI_VERSION_1_4);
    // The explicit length of 3 keeps the zero byte and the y; built from the literal alone, the
    // string would end after the x.
    demoClass::backend().callHost("call_multilang", std::string("x\0y", 3));
    ASSERT_EQ(m_fake.calls.size(), 1u);
    EXPECT_EQ(m_fake.calls[0].arg, "x\xC0\x80y");
}

TEST_F(AndroidGlue, HostCallbacksReachTheGameWithTheirText)
{
    ASSERT_EQ(JNI_OnLoad(&m_fake.vm, nullptr), JNI_VERSION_1_4);
    // Before the game runs a callback is ignored, whatever it carries.
    native<StringNative>("ScaleMyView")(&m_fake.env, &m_fake.globalClass, javaString("80"));
    native<PlainNative>("isAdColonyAdAvailable")(&m_fake.env, &m_fake.globalClass);
    EXPECT_FLOAT_EQ(ScalePixels, 100.0f);
    EXPECT_EQ(count("message_box"), 0);
    // Even an ignored callback must not keep the text's characters.
    EXPECT_EQ(m_fake.charsOut, 0);

    launch();
    // Launch reported the language through the Java host.
    EXPECT_EQ(std::count(m_fake.calls.begin(), m_fake.calls.end(), JavaCall{"call_multilang", "(Ljava/lang/String;)V", "0"}), 1);

    const auto scale = native<StringNative>("ScaleMyView");
    scale(&m_fake.env, &m_fake.globalClass, javaString("80"));
    // The expected value is the number in the text plus one: "80" gives 81, and the text without
    // digits further down counts as 0 and gives 1.
    EXPECT_FLOAT_EQ(ScalePixels, 81.0f);
    EXPECT_EQ(m_fake.charsOut, 0) << "the text's characters are not released";
    scale(&m_fake.env, &m_fake.globalClass, nullptr);
    EXPECT_FLOAT_EQ(ScalePixels, 81.0f) << "a null text changes nothing";
    m_fake.stringCharsFail = true;
    scale(&m_fake.env, &m_fake.globalClass, javaString("50"));
    EXPECT_FLOAT_EQ(ScalePixels, 81.0f) << "a text the VM cannot hand over changes nothing";
    // The failed read leaves an exception pending, which the glue has to clear before it returns
    // to Java.
    EXPECT_FALSE(m_fake.pending);
    m_fake.stringCharsFail = false;
    scale(&m_fake.env, &m_fake.globalClass, javaString("no digits"));
    EXPECT_FLOAT_EQ(ScalePixels, 1.0f);

    engine::KeyValueStore& store = engine::KeyValueStore::current();
    native<PlainNative>("isAdColonyAdAvailable")(&m_fake.env, &m_fake.globalClass);
    EXPECT_TRUE(store.getBoolForKey(host_callbacks::kAdAvailableKey));
    EXPECT_EQ(count("message_box", "AdColony ad Available", "text"), 1);
    native<PlainNative>("AdColonyVideoShown")(&m_fake.env, &m_fake.globalClass);
    // The default is true here, so the check passes only if false was really stored; an absent key
    // would fail it.
    EXPECT_FALSE(store.getBoolForKey(host_callbacks::kAdAvailableKey, true));
    EXPECT_EQ(count("message_box", "AdColony Video Compelte", "text"), 1);
    const size_t before = m_events.events.size();
    native<PlainNative>("saveShareCallback")(&m_fake.env, &m_fake.globalClass);
    // This callback has to leave no trace event at all.
    EXPECT_EQ(m_events.events.size(), before);
}

TEST_F(AndroidGlue, LifecycleNativesDriveTheGameAndASecondInitialisationKeepsIt)
{
    ASSERT_EQ(JNI_OnLoad(&m_fake.vm, nullptr), JNI_VERSION_1_4);
    // Frames, input and lifecycle before the renderer exists do nothing.
    native<PlainNative>("nativeRender")(&m_fake.env, &m_fake.globalClass);
    native<TouchNative>("nativeTouchesBegin")(&m_fake.env, &m_fake.globalClass, 0, 10.0f, 10.0f);
    native<CancelNative>("nativeTouchesCancel")(&m_fake.env, &m_fake.globalClass, 0);
    native<PlainNative>("nativeKeyBack")(&m_fake.env, &m_fake.globalClass);
    native<PlainNative>("nativeOnPause")(&m_fake.env, &m_fake.globalClass);
    native<PlainNative>("nativeOnResume")(&m_fake.env, &m_fake.globalClass);
    // Neither the early frame nor the early input may start the game by itself; only nativeInit
    // does that.
    EXPECT_FALSE(app::isLaunched());

    launch();
    ASSERT_TRUE(engine::Director::hasCurrent());
    engine::Director* director = &engine::Director::current();
    EXPECT_EQ(director->getSurfaceSize().width, 768.0f);
    const uint64_t frames = director->getFrameCount();
    native<PlainNative>("nativeRender")(&m_fake.env, &m_fake.globalClass);
    native<PlainNative>("nativeRender")(&m_fake.env, &m_fake.globalClass);
    // Each nativeRender call makes exactly one frame.
    EXPECT_EQ(director->getFrameCount(), frames + 2);
    native<TouchNative>("nativeTouchesBegin")(&m_fake.env, &m_fake.globalClass, 1, 100.0f, 200.0f);
    native<TouchNative>("nativeTouchesMove")(&m_fake.env, &m_fake.globalClass, 1, 110.0f, 210.0f);
    native<TouchNative>("nativeTouchesEnd")(&m_fake.env, &m_fake.globalClass, 1, 110.0f, 210.0f);
    native<PlainNative>("nativeRender")(&m_fake.env, &m_fake.globalClass);

    native<PlainNative>("nativeOnPause")(&m_fake.env, &m_fake.globalClass);
    EXPECT_TRUE(director->isPaused());
    native<PlainNative>("nativeOnResume")(&m_fake.env, &m_fake.globalClass);
    EXPECT_FALSE(director->isPaused());

    // Marks the game's globals before the second initialisation, so that one which reset them
    // would show in the checks below.
    Which_Level = 3;
    music = 0;
    native<SizeNative>("nativeInit")(&m_fake.env, &m_fake.globalClass, 1080, 1920);
    EXPECT_EQ(&engine::Director::current(), director) << "the engine context is kept";
    EXPECT_EQ(Which_Level, 3);
    EXPECT_EQ(music, 0);
    // The second initialisation does take over the new surface size, 1080 in place of 768.
    EXPECT_EQ(director->getSurfaceSize().width, 1080.0f);
    // Launching reports the language once, so a second call_multilang would mean that the game was
    // launched again.
    EXPECT_EQ(std::count_if(m_fake.calls.begin(), m_fake.calls.end(), [](const JavaCall& c) { return c.method == "call_multilang"; }), 1)
        << "a second initialisation launched again";
}

TEST_F(AndroidGlue, SoundsAreCallsOfTheHostClassAndEffectsAreStoppedByTheHostsHandle)
{
    ASSERT_EQ(JNI_OnLoad(&m_fake.vm, nullptr), JNI_VERSION_1_4);
    // The backend reads sound lengths through the files a context would install; there is none.
    engine::FileUtils files;
    engine::FileUtils::setCurrent(&files);
    // Locals are destroyed in reverse order, so this guard removes the pointer to files before
    // files itself goes, also when the test returns early.
    struct Uninstall {
        ~Uninstall() { engine::FileUtils::setCurrent(nullptr); }
    } uninstall;
    JniAudioBackend audio(&m_fake.vm, &m_fake.globalClass);

    // The number the Java method returns is the host's handle. Effect 1 is the caller's ID, and
    // stopping it has to reach the host as 41.
    m_fake.results["audioPlayEffect"] = 41;
    audio.preloadEffect("/c/a.mp3");
    audio.playEffect(1, "/c/a.mp3", true);
    m_fake.results["audioPlayEffect"] = 0;  // the host could not start this one
    audio.playEffect(2, "/c/b.mp3", true);
    m_fake.results["audioPlayEffect"] = 43;
    audio.playEffect(3, "/c/unreadable.mp3", false);  // no duration: it has ended at once
    audio.playEffect(4, "", false);                   // a missing file: silence, the host is not asked
    audio.stopEffect(1);
    // The second stop of effect 1 must not call the host, and neither must the stops of effect 2,
    // which got the handle 0, and effect 3, which has ended.
    audio.stopEffect(1);
    audio.stopEffect(2);
    EXPECT_FALSE(audio.isEffectPlaying(3));
    audio.stopEffect(3);
    audio.setEffectsVolume(0.5f);
    audio.pauseEffects();
    audio.resumeEffects();
    audio.unloadEffect("/c/a.mp3");
    audio.playMusic("/c/m.mp3", true);
    audio.setMusicVolume(0.0f);
    audio.pauseMusic();
    audio.resumeMusic();
    EXPECT_TRUE(audio.isMusicPlaying());
    audio.stopMusic();
    audio.playMusic("", false);
    // The whole list is compared in order, so a call too many fails as surely as one missing. The
    // empty effect path leaves no line, while the empty music path gives the last audioStopMusic.
    EXPECT_EQ(m_fake.written, (std::vector<std::string>{
                                  "audioPreloadEffect(/c/a.mp3)",
                                  "audioPlayEffect(/c/a.mp3, true)",
                                  "audioPlayEffect(/c/b.mp3, true)",
                                  "audioPlayEffect(/c/unreadable.mp3, false)",
                                  "audioStopEffect(41)",  // once, by the host's handle
                                  "audioSetEffectsVolume(0.50)",
                                  "audioPauseEffects()",
                                  "audioResumeEffects()",
                                  "audioUnloadEffect(/c/a.mp3)",
                                  "audioPlayMusic(/c/m.mp3, true)",
                                  "audioSetMusicVolume(0.00)",
                                  "audioPauseMusic()",
                                  "audioResumeMusic()",
                                  "audioStopMusic()",
                                  "audioStopMusic()",  // silence replaces the music
                              }));
    EXPECT_EQ(m_fake.liveLocals, 0) << "a path's string is not freed";

    // A host without sound methods, or whose player throws: logged once each, the game goes on.
    m_fake.written.clear();
    // The same backend played effects successfully above, so a method ID kept from then would
    // still reach Java and add a line to the list.
    m_fake.missingMethods = {"audioPlayEffect"};
    m_fake.throwingMethods = {"audioStopMusic"};
    testing::internal::CaptureStderr();
    audio.playEffect(5, "/c/a.mp3", false);
    audio.playEffect(6, "/c/a.mp3", false);
    audio.stopMusic();
    audio.stopMusic();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(m_fake.pending);
    // The effects whose method is missing leave nothing, and both stops are recorded although each
    // of them throws.
    EXPECT_EQ(m_fake.written, (std::vector<std::string>{"audioStopMusic()", "audioStopMusic()"}));
    for (const std::string name : {"audioPlayEffect", "audioStopMusic"}) {
        // Each name has to appear in the log exactly once, though each method failed twice.
        EXPECT_NE(log.find(name), std::string::npos) << log;
        EXPECT_EQ(log.find(name), log.rfind(name)) << name << " logged more than once:\n" << log;
    }
}

}  // namespace
