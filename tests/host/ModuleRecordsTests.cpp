// Reads the module's factory and class records through the VST 3 SDK interfaces directly, the
// first thing every host does with a bundle.
#include "host/Vst3Module.h"

#include <pluginterfaces/base/ipluginbase.h>

#include <dlfcn.h>

using namespace Steinberg;

namespace
{
// Holds the library handle and one factory reference for a test. A failed step leaves the later
// members null, so each test asserts on factory before it uses the module.
struct LoadedModule
{
    void* handle = nullptr;
    IPluginFactory* factory = nullptr;

    LoadedModule()
    {
        // RTLD_NOW resolves the module's undefined symbols here, so a missing dependency gives a
        // null handle at once and not a crash at a later call.
        handle = dlopen (BRELVANIX_VST3_BINARY, RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr)
            return;
        // The module gets its own library handle before the factory is asked for, the order a VST
        // 3 host on Linux keeps.
        if (auto entry = (bool (*) (void*)) dlsym (handle, "ModuleEntry"))
            entry (handle);
        if (auto getFactory = (IPluginFactory * (*) ()) dlsym (handle, "GetPluginFactory"))
            factory = getFactory();
    }

    ~LoadedModule()
    {
        // The factory's code lives inside the module, so its reference must go first, then
        // ModuleExit, and the unmapping last. Any other order would call into code that has shut
        // down or is gone.
        if (factory != nullptr)
            factory->release();
        if (handle != nullptr)
        {
            if (auto exit = (bool (*)()) dlsym (handle, "ModuleExit"))
                exit();
            dlclose (handle);
        }
    }

    // Asks the factory for a further interface. The cast goes through void*, so Interface and iid
    // must name the same one. A non-null result carries its own reference, which the caller
    // releases while the module is still loaded.
    template <typename Interface>
    Interface* query (const TUID iid)
    {
        void* object = nullptr;
        if (factory == nullptr || factory->queryInterface (iid, &object) != kResultOk)
            return nullptr;
        return static_cast<Interface*> (object);
    }
};

// Copies all 16 bytes by range, because an identifier may contain zero bytes and a C string
// comparison would stop at the first.
std::string bytesOf (const TUID id) { return std::string (id, id + 16); }

juce::String wide (const char16* text) { return juce::String (juce::CharPointer_UTF16 ((const juce::CharPointer_UTF16::CharType*) text)); }
} // namespace

TEST (ModuleRecords, ExportsTheEntryPointsOfALinuxModule)
{
    // Opened without LoadedModule so that a missing export is reported by its name and not just as
    // a null factory. The symbols are only looked up, not called, so no ModuleExit is due before
    // closing.
    void* handle = dlopen (BRELVANIX_VST3_BINARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE (handle, nullptr) << dlerror();
    for (const char* symbol : { "GetPluginFactory", "ModuleEntry", "ModuleExit" })
        EXPECT_NE (dlsym (handle, symbol), nullptr) << symbol;
    dlclose (handle);
    EXPECT_TRUE (builtBundle().getFileName() == "Brelvanix.vst3");
}

TEST (ModuleRecords, FactoryNamesTheVendor)
{
    LoadedModule module;
    ASSERT_NE (module.factory, nullptr);
    PFactoryInfo info {};
    ASSERT_EQ (module.factory->getFactoryInfo (&info), kResultOk);
    EXPECT_STREQ (info.vendor, "Ostrevane Works");
    EXPECT_STREQ (info.url, "");
    EXPECT_STREQ (info.email, "");
    EXPECT_EQ (info.flags, 16);
}

TEST (ModuleRecords, OffersTheProcessorAndControllerClassesWithStableIdentifiers)
{
    LoadedModule module;
    ASSERT_NE (module.factory, nullptr);
    // The loop below and the expected table rely on exactly two classes, the processor at index 0
    // and the controller at index 1.
    ASSERT_EQ (module.factory->countClasses(), 2);

    // The identifiers are written out here so that a change in the plug-in fails the test: hosts
    // find the plug-in of a saved project by them. INLINE_UID lays the bytes out as the platform's
    // SDK build does.
    const TUID processorId = INLINE_UID (0xABCDEF01, 0x9182FAEB, 0x4F73776B /* Oswk */, 0x42766E78 /* Bvnx */);
    const TUID controllerId = INLINE_UID (0xABCDEF01, 0x1234ABCD, 0x4F73776B, 0x42766E78);
    const struct { const char* category; std::string cid; } expected[] = {
        { "Audio Module Class", bytesOf (processorId) },
        { "Component Controller Class", bytesOf (controllerId) },
    };

    auto* factory2 = module.query<IPluginFactory2> (IPluginFactory2_iid);
    auto* factory3 = module.query<IPluginFactory3> (IPluginFactory3_iid);
    ASSERT_NE (factory2, nullptr);
    ASSERT_NE (factory3, nullptr);

    for (int32 i = 0; i < 2; ++i)
    {
        SCOPED_TRACE (i);
        PClassInfo info {};
        ASSERT_EQ (module.factory->getClassInfo (i, &info), kResultOk);
        EXPECT_STREQ (info.category, expected[i].category);
        EXPECT_STREQ (info.name, "Brelvanix");
        EXPECT_EQ (info.cardinality, PClassInfo::kManyInstances);
        EXPECT_EQ (bytesOf (info.cid), expected[i].cid);

        PClassInfo2 info2 {};
        ASSERT_EQ (factory2->getClassInfo2 (i, &info2), kResultOk);
        EXPECT_EQ (bytesOf (info2.cid), expected[i].cid);
        EXPECT_STREQ (info2.category, expected[i].category);
        EXPECT_STREQ (info2.name, "Brelvanix");
        EXPECT_EQ (info2.classFlags, 2u);
        EXPECT_STREQ (info2.subCategories, "Instrument|Synth");
        EXPECT_STREQ (info2.vendor, "Ostrevane Works");
        EXPECT_STREQ (info2.version, "0.2.0");
        EXPECT_STREQ (info2.sdkVersion, "VST 3.8.0");

        PClassInfoW infoW {};
        ASSERT_EQ (factory3->getClassInfoUnicode (i, &infoW), kResultOk);
        EXPECT_EQ (bytesOf (infoW.cid), expected[i].cid);
        EXPECT_EQ (wide (infoW.name), "Brelvanix");
        EXPECT_EQ (wide (infoW.vendor), "Ostrevane Works");
        EXPECT_EQ (wide (infoW.version), "0.2.0");
        EXPECT_EQ (wide (infoW.sdkVersion), "VST 3.8.0");
        // The sub-categories stay 8-bit text even in the Unicode record, so they are compared
        // without wide().
        EXPECT_STREQ (infoW.subCategories, "Instrument|Synth");
        EXPECT_EQ (infoW.classFlags, 2u);
        EXPECT_EQ (infoW.cardinality, PClassInfo::kManyInstances);
    }

    // Both references must be given back before module goes out of scope, since its destructor
    // unloads the code behind them.
    factory2->release();
    factory3->release();
}
