// Requests as the GM server's tracker handles them once TLS and HTTP are done: the first line names the
// path, the rest is the form body. The store is real (SQLite in a scratch folder) and knows one game with
// the secret "fuzz-secret", so well-formed requests reach every endpoint.
#include "fuzz/fuzz_support.h"
#include "server/form_body.h"
#include "server/game_config.h"
#include "server/gm_store.h"
#include "server/secret_key.h"
#include "server/tracker_api.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static gmserver::TrackerApi* api = [] {
        auto* store = new gmserver::GmStore(fuzzing::ScratchFolder("fuzz-gm") / "gm.sqlite");
        store->CreateDevGame(gmserver::HashSecret("fuzz-secret"), gmserver::DefaultGameConfig());
        return new gmserver::TrackerApi(
            *store, [] { return int64_t{1700000000000}; }, [](std::string_view) {});
    }();
    std::string_view text = fuzzing::Text(data, size);
    size_t newline = text.find('\n');
    std::string_view path = newline == std::string_view::npos ? text : text.substr(0, newline);
    std::string_view body = newline == std::string_view::npos ? std::string_view() : text.substr(newline + 1);
    (void)gmserver::FormBody::Parse(body);
    gmserver::TrackerAnswer answer = api->Handle(path, body);
    (void)answer.body.dump();
    return 0;
}
