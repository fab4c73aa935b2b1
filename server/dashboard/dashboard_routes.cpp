/*
 * Answers the admin port's requests: the pre-routing check turns away compressed bodies, wrong
 * methods and unexpected bodies, then Get or Post runs inside Answering, which turns exceptions
 * into JSON errors. A sign-in passes the limiter and the account check and opens a session; its
 * token goes into a cookie and its CSRF token into the answer. Later requests find that session
 * again through SessionOf, and a change or a logout must also send the CSRF token back. The
 * accounts, the sessions and the limiter share the store's database with the views and the
 * changes. Install must run before the server starts answering, and the object must outlive it.
 */
#include "server/dashboard/dashboard_routes.h"

#include <sodium.h>

#include <fmt/format.h>

#include "server/connection_guard.h"
#include "server/dashboard/dashboard_assets.h"
#include "server/dashboard/dashboard_error.h"
#include "server/dashboard/dashboard_views.h"
#include "server/dashboard/settings_changes.h"
#include "server/gm_store.h"
#include "server/limited_body.h"
#include "server/store/audit_log.h"

namespace gmserver {

namespace {

using nlohmann::json;

constexpr const char* kCookie = "gm_session";
constexpr const char* kSignInPage = "/login.html";

void SendJson(httplib::Response& res, int status, const json& body) {
    res.status = status;
    // Player texts may hold bytes that are not UTF-8; they are shown replaced rather than failing the view.
    res.set_content(body.dump(-1, ' ', false, json::error_handler_t::replace), "application/json");
}

void SendError(httplib::Response& res, int status, std::string_view message) {
    SendJson(res, status, {{"error", message}});
}

// Walks the header pair by pair and returns the first match: in "a=1; gm_session=x" the pair "a=1"
// fails, the space before the next pair is dropped, and "x" is returned. A missing cookie and an
// empty one look the same to the caller.
std::string CookieValue(const httplib::Request& req, std::string_view name) {
    std::string header = req.get_header_value("Cookie");
    std::string_view rest = header;
    while (!rest.empty()) {
        size_t end = rest.find(';');
        std::string_view pair = rest.substr(0, end);
        // At the last pair there is no ';', so the rest becomes empty and ends the loop.
        rest = end == std::string_view::npos ? "" : rest.substr(end + 1);
        while (!pair.empty() && pair.front() == ' ') pair.remove_prefix(1);
        size_t equals = pair.find('=');
        if (equals != std::string_view::npos && pair.substr(0, equals) == name)
            return std::string(pair.substr(equals + 1));
    }
    return "";
}

bool IsJsonBody(const httplib::Request& req) {
    std::string type = req.get_header_value("Content-Type");
    // Cuts parameters off, so "application/json; charset=utf-8" passes; without a ';' the whole
    // text is kept. The comparison below is exact, including upper and lower case.
    std::string_view base = std::string_view(type).substr(0, type.find(';'));
    while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
    return base == "application/json";
}

// The sizes are compared first because sodium_memcmp reads the same number of bytes from both
// sides. It takes the same time wherever the first difference lies, so timing does not tell how
// much of a guess was right.
bool SameToken(const std::string& supplied, const std::string& expected) {
    return supplied.size() == expected.size() &&
           sodium_memcmp(supplied.data(), expected.data(), expected.size()) == 0;
}

// Only an absent parameter gives the fallback; one that is present but empty, signed, not all
// digits or out of range is refused with 400. Leading zeros pass, so "007" gives 7.
int64_t QueryNumber(const httplib::Request& req, const char* name, int64_t fallback, int64_t min,
                    int64_t max) {
    if (!req.has_param(name)) return fallback;
    std::string text = req.get_param_value(name);
    int64_t value = 0;
    // Six digits at most, so the value stays below 1000000 and cannot overflow, whatever the
    // limits are.
    bool ok = !text.empty() && text.size() <= 6;
    for (char c : text) {
        ok = ok && c >= '0' && c <= '9';
        if (ok) value = value * 10 + (c - '0');
    }
    if (!ok || value < min || value > max)
        throw DashboardError(400, fmt::format("{} must be a whole number from {} to {}", name, min, max));
    return value;
}

// Runs a handler and turns what it throws into the answer: a refusal as it stands, anything else as a
// store failure in which nothing was changed (every change is one transaction).
void Answering(httplib::Response& res, const std::function<void(std::string_view)>& note,
               const std::function<void()>& handle) {
    try {
        handle();
    } catch (const DashboardError& error) {
        // This handler must come before the one for std::exception, which is a base of
        // DashboardError and would turn each refusal into a 500.
        SendError(res, error.Status(), error.what());
    } catch (const std::exception& error) {
        // The exception's own text goes to the note only; the client gets a fixed sentence, as the
        // text may hold details of the store.
        if (note) note(fmt::format("dashboard: a request failed: {}", error.what()));
        SendError(res, 500, "the store could not answer; nothing was changed");
    }
}

}  // namespace

// Keeps a reference to the store, and the three helpers are built on its database, so the store
// must outlive this object.
DashboardRoutes::DashboardRoutes(GmStore& store, int64_t gameId, DashboardOptions options)
    : store_(store),
      gameId_(gameId),
      options_(std::move(options)),
      accounts_(store.Db()),
      sessions_(store.Db()),
      limiter_(store.Db()) {}

// The handlers capture `this`, so the object must stay at its address for as long as the server
// can call them.
void DashboardRoutes::Install(httplib::Server& http) {
    http.set_default_headers({
        {"Content-Security-Policy",
         "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self' data:; connect-src 'self'; "
         "font-src 'self'; base-uri 'none'; form-action 'self'; frame-ancestors 'none'"},
        {"X-Content-Type-Options", "nosniff"},
        {"X-Frame-Options", "DENY"},
        {"Referrer-Policy", "no-referrer"},
        {"Cache-Control", "no-store"},
    });
    // The library's cap lies above the route's own limit, so a body just over kBodyLimit still
    // reaches ReadLimitedBody and gets the 413 worded below.
    http.set_payload_max_length(kBodyLimit + kDrainLimit);
    // Only a POST to /api/ has a body, read with its limit below; the library would read any other
    // request's chunked body whole before a handler sees it.
    http.set_pre_routing_handler([](const httplib::Request& req, httplib::Response& res) {
        if (std::string encoding = req.get_header_value("Content-Encoding");
            !encoding.empty() && encoding != "identity") {
            // The body stays unread here. On a kept-alive connection its bytes would be taken for
            // the start of the next request, so the connection has to end with this answer.
            ConnectionGuard::CloseAfterAnswer();
            SendError(res, 415, "the body must not be compressed");
            return httplib::Server::HandlerResponse::Handled;
        }
        bool api = req.path.starts_with("/api/");
        if (req.method == "POST" && api) return httplib::Server::HandlerResponse::Unhandled;
        // A Content-Length of "0" counts as no body, while Transfer-Encoding counts as one
        // whatever its value.
        bool hasBody = req.has_header("Transfer-Encoding") ||
                       (req.has_header("Content-Length") && req.get_header_value("Content-Length") != "0");
        if ((req.method == "GET" || req.method == "HEAD") && !hasBody)
            return httplib::Server::HandlerResponse::Unhandled;
        // A GET that carries a body also ends here with 405, and its unread body again costs the
        // connection.
        if (hasBody) ConnectionGuard::CloseAfterAnswer();
        SendError(res, 405, api ? "this route takes GET (views) or POST (changes)" : "only GET is answered");
        return httplib::Server::HandlerResponse::Handled;
    });
    // The pattern takes all paths, so Get itself tells API routes from files. The library runs GET
    // handlers for HEAD as well.
    http.Get(R"(/.*)", [this](const httplib::Request& req, httplib::Response& res) {
        Answering(res, options_.note, [&] { Get(req, res); });
    });
    http.Post(R"(/api/.*)", [this](const httplib::Request& req, httplib::Response& res,
                                   const httplib::ContentReader& content) {
        // The body is read before Post checks the session, so even a request that will be refused
        // with 401 has its body taken off the connection first, up to the limit.
        std::string body;
        switch (ReadLimitedBody(req, res, content, kBodyLimit, body)) {
            case BodyRead::kTooLarge:
                return SendError(res, 413, fmt::format("the body is larger than {} bytes", kBodyLimit));
            case BodyRead::kBroken:
                return SendError(res, 400, "the body could not be read");
            case BodyRead::kComplete:
                break;
        }
        Answering(res, options_.note, [&] { Post(req, res, body); });
    });
    // The library calls this for error statuses, including ones set by the handlers above. A body
    // that is already there is kept, so only bare errors get the general text.
    http.set_error_handler([](const httplib::Request&, httplib::Response& res) {
        if (res.body.empty())
            SendError(res, res.status, res.status == 404 ? "no such path" : "request refused");
    });
    // Answering already handles std::exception, so this sees what is thrown outside it, such as
    // while the body is read, or something of another type.
    http.set_exception_handler(
        [this](const httplib::Request& req, httplib::Response& res, std::exception_ptr) {
            if (options_.note)
                options_.note(fmt::format("dashboard: {} {} failed with an exception", req.method, req.path));
            SendError(res, 500, "internal error");
        });
    // The method, path and status only: cookies, tokens and bodies stay out of the log.
    http.set_logger([this](const httplib::Request& req, const httplib::Response& res) {
        // Runs even without a note function, since the connection guard has to hear of each
        // answered request.
        ConnectionGuard::RequestAnswered();
        if (options_.note)
            options_.note(fmt::format("dashboard: {} {} {}", req.method, req.path, res.status));
    });
}

// Looks the token up anew for each request with the current time, so a session closed by logout is
// not remembered here. Without a cookie the store is not asked at all.
std::optional<AdminSession> DashboardRoutes::SessionOf(const httplib::Request& req) {
    std::string token = CookieValue(req, kCookie);
    if (token.empty()) return std::nullopt;
    return sessions_.Find(token, options_.nowMs());
}

void DashboardRoutes::Get(const httplib::Request& req, httplib::Response& res) {
    bool api = req.path.starts_with("/api/");
    // The sign-in files must be served before the session check; otherwise the redirect below
    // would lead to a page that redirects to itself.
    if (!api && IsSignInAsset(req.path)) {
        auto asset = ReadDashboardAsset(options_.assets, req.path);
        if (!asset) return SendError(res, 404, "no such file");
        return res.set_content(std::move(asset->content), asset->contentType);
    }
    std::optional<AdminSession> session = SessionOf(req);
    if (!session) {
        // An API caller gets a plain 401, because a script would follow a redirect and receive
        // HTML where it expects JSON. A page request is sent to the sign-in page, and 303 makes
        // the browser fetch that with GET.
        if (api) return SendError(res, 401, "sign in first");
        res.status = 303;
        res.set_header("Location", kSignInPage);
        return;
    }
    if (api) {
        // Five is the length of "/api/", which was checked above, so "/api/players" gives
        // "players".
        std::string_view route = std::string_view(req.path).substr(5);
        // Gives the CSRF token out again, so a reloaded page can still make changes although its
        // script cannot read the HttpOnly cookie.
        if (route == "session")
            return SendJson(res, 200, {{"name", session->name}, {"csrfToken", session->csrfToken}});
        return SendJson(res, 200, View(route, req));
    }
    auto asset = ReadDashboardAsset(options_.assets, req.path == "/" ? "/index.html" : req.path);
    if (!asset) return SendError(res, 404, "no such file");
    res.set_content(std::move(asset->content), asset->contentType);
}

// Refusals are thrown and become answers in Answering, so a returned value is always sent with
// 200.
json DashboardRoutes::View(std::string_view route, const httplib::Request& req) {
    Database& db = store_.Db();
    // A function rather than a value, so "days" is read only by the routes that use it; a bad
    // "days" on the devices route is ignored instead of refused.
    auto range = [&] { return ViewRange{gameId_, options_.nowMs(), QueryNumber(req, "days", 30, 1, 366)}; };
    if (route == "players") return PlayersView(db, range());
    if (route == "sessions") return SessionsView(db, range());
    if (route == "payments") return PaymentsView(db, range());
    if (route == "devices") return DevicesView(db, gameId_);
    if (route == "funnel") return FunnelView(db, gameId_);
    if (route == "settings") return SettingsView(db, gameId_);
    if (route == "abtest") {
        std::optional<GameRecord> game = store_.FindGame(gameId_);
        // The game's number comes from the constructor and not from the request, so a missing game
        // is a server error and not a 404.
        if (!game) throw DashboardError(500, "the game is missing from the store");
        return AbTestView(db, gameId_, game->config.abTest);
    }
    if (route == "audit") {
        int64_t limit = QueryNumber(req, "limit", 100, 1, 1000);
        json entries = json::array();
        // Taken after the limit has been checked, so a bad limit is refused without waiting for
        // the database.
        std::lock_guard lease(db);
        for (const AuditEntry& entry : ReadAudit(db, gameId_, limit)) {
            entries.push_back({{"id", entry.id},
                               {"at", entry.atMs},
                               {"who", entry.who},
                               {"what", entry.change.what},
                               {"old", json::parse(entry.change.oldValue, nullptr, false)},
                               {"new", json::parse(entry.change.newValue, nullptr, false)}});
        }
        return {{"entries", std::move(entries)}};
    }
    if (route == "login" || route == "logout") throw DashboardError(405, "this route takes POST");
    throw DashboardError(404, "no such route");
}

// The order of the checks decides the answer: session, CSRF token, content type, JSON object, then
// the route. An unknown route without a session therefore gives 401 and not 404. Sign-in skips the
// first two, as there is no session to check yet.
void DashboardRoutes::Post(const httplib::Request& req, httplib::Response& res, const std::string& text) {
    std::string_view route = std::string_view(req.path).substr(5);
    bool signIn = route == "login";
    std::optional<AdminSession> session;
    if (!signIn) {
        session = SessionOf(req);
        if (!session) return SendError(res, 401, "sign in first");
        if (!SameToken(req.get_header_value("X-CSRF-Token"), session->csrfToken))
            return SendError(res, 403, "missing or wrong X-CSRF-Token");
    }
    // A form posted from another site cannot send this type without the browser asking first.
    if (!IsJsonBody(req)) return SendError(res, 415, "the body must be application/json");
    // Parsing without exceptions gives a discarded value for broken text. That is no object
    // either, so broken JSON and a valid "[1]" both end in the 400 below.
    json body = json::parse(text, nullptr, false);
    if (!body.is_object()) return SendError(res, 400, "the body must be a JSON object");
    if (signIn) return SignIn(req, res, body);
    Database& db = store_.Db();
    if (route == "logout") {
        // The session is closed in the store as well, because clearing the cookie alone would
        // leave the token usable by whoever kept a copy. The cookie is cleared with the same name
        // and path it was set with, or the browser would keep the old one.
        sessions_.Close(CookieValue(req, kCookie));
        res.set_header("Set-Cookie",
                       fmt::format("{}=; HttpOnly; Secure; SameSite=Strict; Path=/; Max-Age=0", kCookie));
        return SendJson(res, 200, json::object());
    }
    // The session is set from here on, since sign-in and requests without a session have already
    // returned.
    if (route == "settings")
        return SendJson(res, 200, ChangeSetting(db, gameId_, session->name, body, options_.nowMs()));
    if (route == "abtest")
        return SendJson(res, 200, ChangeAbShares(db, gameId_, session->name, body, options_.nowMs()));
    // Names the routes that View answers and that take no POST. A new view must be added here too,
    // or a POST to it is answered with 404 instead of 405.
    bool view = route == "players" || route == "sessions" || route == "payments" || route == "devices" ||
                route == "funnel" || route == "audit" || route == "session";
    SendError(res, view ? 405 : 404, view ? "this route takes GET" : "no such route");
}

// The time is read once, so the limiter and the new session work from the same moment.
void DashboardRoutes::SignIn(const httplib::Request& req, httplib::Response& res, const json& body) {
    int64_t now = options_.nowMs();
    const std::string& address = req.remote_addr;
    // Comes before the fields are read and the password is checked, so a blocked address causes no
    // hashing and gets 429 even for a malformed body.
    if (int64_t wait = limiter_.RetryAfterSeconds(address, now); wait > 0) {
        res.set_header("Retry-After", std::to_string(wait));
        return SendError(res, 429, "too many failed sign-ins; try again later");
    }
    auto text = [&](const char* field) {
        auto found = body.find(field);
        // A missing field is a 400 and is not counted as a failed sign-in, because it is thrown
        // before the limiter hears of it.
        if (found == body.end() || !found->is_string())
            throw DashboardError(400, fmt::format("{} must be a text", field));
        return found->get<std::string>();
    };
    std::string name = text("name"), password = text("password");
    // Over-long input is a wrong sign-in, not worth hashing.
    std::optional<int64_t> id;
    if (name.size() <= 64 && password.size() <= 256) id = accounts_.Verify(name, password);
    // An unknown name, a wrong password and over-long input share one answer, so the reply does
    // not tell which names exist. Each of them counts against the address.
    if (!id) {
        limiter_.Failed(address, now);
        if (options_.note) options_.note(fmt::format("dashboard: a failed sign-in from {}", address));
        return SendError(res, 401, "wrong name or password");
    }
    limiter_.Succeeded(address);
    OpenedSession session = sessions_.Open(*id, now);
    // Without Max-Age or Expires the browser drops the cookie when its own session ends; the
    // stored session is separate from that. The token is sent only in this header, while the CSRF
    // token goes in the body, where the page's script can read it.
    res.set_header("Set-Cookie",
                   fmt::format("{}={}; HttpOnly; Secure; SameSite=Strict; Path=/", kCookie, session.token));
    SendJson(res, 200, {{"name", name}, {"csrfToken", session.csrfToken}});
}

}  // namespace gmserver
