// Values in the GM server's store as somebody editing the file (or damage) could leave them, read where
// the server reads them: the first byte picks the column, the rest is its value. A value the server
// cannot use is refused with an error naming the store; it never crashes the server.
#include "fuzz/fuzz_support.h"
#include "server/game_config.h"
#include "server/gm_store.h"
#include "server/secret_key.h"
#include "server/store/database.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::filesystem::path file = fuzzing::ScratchFolder("fuzz-gm-store") / "gm.sqlite";
    static gmserver::GmStore* store = [] {
        auto* s = new gmserver::GmStore(file);
        s->CreateDevGame(gmserver::HashSecret("fuzz-secret"), gmserver::DefaultGameConfig());
        return s;
    }();
    static gmserver::Database* editor = new gmserver::Database(file.string());
    if (size == 0) return 0;
    std::string value(fuzzing::Text(data + 1, size - 1));
    int64_t number = 0;
    std::memcpy(&number, value.data(), std::min(value.size(), sizeof number));
    editor->Exec("UPDATE games SET game_settings = '{}', ab_test_id = NULL, ab_test_groups = NULL");
    auto set = [&](const char* sql, auto bind) {
        gmserver::Statement update = editor->Prepare(sql);
        bind(update);
        update.Run();
    };
    switch (data[0] % 4) {
        case 0:
            set("UPDATE games SET game_settings = ?",
                [&](gmserver::Statement& s) { s.Bind(1, std::string_view(value)); });
            break;
        case 1:
            set("UPDATE games SET ab_test_id = 1, ab_test_groups = ?",
                [&](gmserver::Statement& s) { s.Bind(1, number); });
            break;
        case 2:
            set("UPDATE games SET ab_test_id = 1, ab_test_groups = ?",
                [&](gmserver::Statement& s) { s.Bind(1, std::string_view(value)); });
            break;
        case 3:
            set("UPDATE games SET min_client_version = ?, quality_setting = ?",
                [&](gmserver::Statement& s) { s.Bind(1, std::string_view(value)).Bind(2, number); });
            break;
    }
    try {
        std::optional<gmserver::GameRecord> game = store->FindGame(1);
        if (game && game->config.abTest && game->config.abTest->groups < 1) __builtin_trap();
    } catch (const gmserver::StoreError& error) {
        if (std::string(error.what()).find(file.string()) == std::string::npos) __builtin_trap();
    }
    return 0;
}
