#include "kestro/app_folder.h"

#include <mutex>
#include <utility>

namespace kestro {

namespace {

struct ProgramFacts {
    std::mutex mutex;  // guards the two fields below
    std::filesystem::path app_folder;
    Version project_version;
};

ProgramFacts& program_facts() {
    // Never destroyed: the program ends without running static destructors.
    static ProgramFacts* facts = new ProgramFacts();
    return *facts;
}

}  // namespace

void set_app_folder(std::filesystem::path folder) {
    ProgramFacts& f = program_facts();
    std::lock_guard lock(f.mutex);
    f.app_folder = std::move(folder);
}

std::filesystem::path get_app_folder() {
    ProgramFacts& f = program_facts();
    std::lock_guard lock(f.mutex);
    return f.app_folder;
}

void set_project_version(const Version& version) {
    ProgramFacts& f = program_facts();
    std::lock_guard lock(f.mutex);
    f.project_version = version;
}

Version get_project_version() {
    ProgramFacts& f = program_facts();
    std::lock_guard lock(f.mutex);
    return f.project_version;
}

}  // namespace kestro
