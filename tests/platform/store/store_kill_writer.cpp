// Writes the kill test's plan into a store and acknowledges each committed write on stdout
// (four bytes, the write's index) until it is killed.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "kill_plan.h"
#include "platform/core/log.h"
#include "platform/store/settings_store.h"

int main(int argc, char** argv) {
    if (argc != 3) return 64;
    platform::SetLoggingEnabled(false);  // errors still show
    const int round = std::atoi(argv[2]);
    auto store = platform::SettingsStore::Open(argv[1]);
    if (!store->IsPersistent()) return 3;
    for (int32_t i = 0; i < 1000000; ++i) {
        store_test::PlannedWrite w = store_test::PlanWrite(round, i);
        bool ok = false;
        if (const int* v = std::get_if<int>(&w.value))
            ok = store->SetInt(w.key, *v);
        else if (const float* f = std::get_if<float>(&w.value))
            ok = store->SetFloat(w.key, *f);
        else
            ok = store->SetString(w.key, std::get<std::string>(w.value));
        if (!ok) return 2;
        if (write(STDOUT_FILENO, &i, sizeof i) != sizeof i) return 4;
    }
    return 0;
}
