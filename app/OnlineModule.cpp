/*
 * Finds the shared library that holds the HTTP services client, resolves three plain functions in
 * it and forwards the class's calls to them. The function pointers sit in one record shared by the
 * whole process, which open fills on its first success. account and drain only read that record
 * and return false while it is empty, so open has to succeed before they can do anything.
 */
#include "app/OnlineModule.hpp"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>
#include <vector>

namespace tolvane::app {

namespace {

using Open = tv::GameServicesClient* (*)(HttpGameServices::Options*);
using Drain = bool (*)(tv::GameServicesClient*, double, bool);
using Account = bool (*)(tv::GameServicesClient*, const char*, const char*, char*, std::size_t);

struct Entry {
    Open open = nullptr;
    Drain drain = nullptr;
    Account account = nullptr;
};

// The static is built on the first call with null pointers; a null open is how load tells that
// nothing is loaded yet.
Entry& entry() {
    static Entry e;
    return e;
}

bool load(std::string& error) {
    if (entry().open) return true;
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    // Without a readable link the search starts from the current folder. The path then still holds
    // a slash, so dlopen takes it as a path and does not search the system's library folders.
    const std::filesystem::path dir = ec ? std::filesystem::path(".") : exe.parent_path();
    std::vector<std::filesystem::path> places{dir / OnlineModule::kFile};
#ifdef TOLVANE_ONLINE_MODULE_DIR
    places.push_back(dir / TOLVANE_ONLINE_MODULE_DIR / OnlineModule::kFile);
#endif
    std::string why;
    for (const auto& place : places) {
        void* module = ::dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!module) {
            if (const char* e = ::dlerror()) why += std::string(why.empty() ? "" : "; ") + e;
            continue;
        }
        // Filled locally and copied to the shared record only once all three symbols are found, so
        // a non-null open there means drain and account are set too.
        Entry e;
        e.open = reinterpret_cast<Open>(::dlsym(module, "tolvane_online_open"));
        e.drain = reinterpret_cast<Drain>(::dlsym(module, "tolvane_online_drain"));
        e.account = reinterpret_cast<Account>(::dlsym(module, "tolvane_online_account"));
        if (e.open && e.drain && e.account) {
            entry() = e;
            return true;
        }
        why += std::string(why.empty() ? "" : "; ") + place.string() + " is not the game's online module";
        ::dlclose(module);
    }
    error = "cannot load the online services (" + why + "); reinstall the game, or play without --services";
    return false;
}

}  // namespace

std::unique_ptr<tv::GameServicesClient> OnlineModule::open(HttpGameServices::Options options, std::string& error) {
    if (!load(error)) return nullptr;
    return std::unique_ptr<tv::GameServicesClient>(entry().open(&options));
}

bool OnlineModule::account(tv::GameServicesClient& client, const std::string& action, const std::string& argument,
                           std::string& message) {
    // Starts as an empty string so that message is cleared even when no module is loaded.
    char said[512] = "";
    const bool ok = entry().account && entry().account(&client, action.c_str(), argument.c_str(), said, sizeof said);
    message = said;
    return ok;
}

bool OnlineModule::drain(tv::GameServicesClient& client, double seconds, bool untilOffline) {
    return entry().drain && entry().drain(&client, seconds, untilOffline);
}

}  // namespace tolvane::app
