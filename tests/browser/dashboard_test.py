"""The live-ops dashboard in headless Chromium, against a real gm-server whose store the headless game
filled: sign-in, the funnel against the store, setting changes reaching the game, CSRF, player texts
shown as text, and a screenshot of every view on a desktop and on a phone.

    dashboard_test.py --gm-server BIN --bumpa BIN --out DIR [unittest arguments]
"""

import argparse
import json
import os
import shutil
import sqlite3
import statistics
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cdp  # noqa: E402
import gm_harness  # noqa: E402

ADMIN = "studio"
PASSWORD = "correct horse battery staple"
SCRIPT_MODEL = "<script>window.__injected = 'script'</script>"
IMG_MODEL = "<img src=x onerror=\"window.__injected = 'img'\">"
IMG_RECEIPT = "<img src=x onerror=\"window.__injected = 'receipt'\">receipt-1"
VIEWS = ["players", "sessions", "funnel", "abtest", "payments", "devices", "settings", "audit"]
SIZES = [("desktop", 1280, 800, False), ("phone", 390, 844, True)]

options = None
server = None
browser = None


def setUpModule():
    global server, browser
    work = os.path.join(options.out, "work")
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    server = gm_harness.GmServer(options.gm_server, os.path.join(work, "gm"), log_path=os.path.join(work, "gm-server.log"),
                                 game_config={"gameSettings": {"trackProgress": True, "liveTuneEnabled": True},
                                              "settings": {"idfaAuthorizationInterval": 3},
                                              "abTest": {"id": 1, "groups": 2}})
    server.add_admin(ADMIN, PASSWORD)
    server.start()
    # Players who stop at different levels: the bot's seed and the number of matches decide how far
    # each gets. They play at once, each in its own data folder (its own device).
    runs = [gm_harness.play(options.bumpa, server.client_config, os.path.join(work, "player-%d" % seed), seed, matches)
            for seed, matches in [(1, 2), (2, 4), (3, 6), (4, 9)]]
    gm_harness.finish(runs)
    # Two players whose device model is markup, as a modified client could send it, one of whom pays
    # with a receipt that is markup too; and a language that names a country.
    server.initialize("injected-script", device_model=SCRIPT_MODEL, lang="de-DE")
    payer = server.initialize("injected-img", device_model=IMG_MODEL)["playerId"]
    status, answer = server.tracker("payment", {"playerId": str(payer), "isSubscription": "0", "receipt": IMG_RECEIPT,
                                                "price": "2.99", "currency": "USD", "userInitiated": "1"})
    assert status == 200, answer
    browser = cdp.Browser(os.path.join(work, "chromium-profile"), [server.spki_hash()],
                          log_path=os.path.join(work, "chromium.log"))


def tearDownModule():
    if browser:
        browser.close()
    if server:
        server.stop()


def store_rows(sql, *args):
    db = sqlite3.connect("file:%s?mode=ro" % server.store, uri=True, timeout=10)
    try:
        return db.execute(sql, args).fetchall()
    finally:
        db.close()


def expected_funnel(player_filter="1"):
    """The funnel worked out from the store's progress totals, step by step."""
    rows = store_rows("SELECT t.player_id, t.step_name, t.status, t.step_count, t.step_duration "
                      "FROM progress_totals t JOIN players p ON p.id = t.player_id "
                      "WHERE t.step_name GLOB 'L[0-9]*' AND t.step_count > 0 AND " + player_filter)
    steps = {}
    furthest = {}
    for player, name, status, runs, seconds in rows:
        step = steps.setdefault(name, {"players": set(), "won": 0, "lost": 0, "winners": set(), "time": {}})
        step["players"].add(player)
        step["time"][player] = step["time"].get(player, 0) + seconds
        if status == 1:
            step["won"] += runs
            step["winners"].add(player)
        else:
            step["lost"] += runs
        furthest[player] = max(furthest.get(player, 0), int(name[1:]))
    funnel = []
    for name in sorted(steps, key=lambda n: int(n[1:])):
        s = steps[name]
        times = sorted(s["time"].values())
        funnel.append({"step": name, "players": len(s["players"]), "won": s["won"], "lost": s["lost"],
                       "playersWon": len(s["winners"]), "medianSeconds": int(statistics.median(times) // 1),
                       "stoppedHere": sum(1 for level in furthest.values() if level == int(name[1:]))})
    return funnel


def shown_seconds(seconds):
    if seconds < 60:
        return "%d s" % seconds
    if seconds < 3600:
        return "%d min %d s" % (seconds // 60, seconds % 60)
    return "%d h %d min" % (seconds // 3600, seconds % 3600 // 60)


class DashboardCase(unittest.TestCase):
    def open_page(self, width=1280, height=800, mobile=False):
        page = browser.new_page(width, height, mobile)
        self.addCleanup(page.close)
        self.addCleanup(lambda: self.assertEqual(page.exceptions(), [], "the page threw"))
        return page

    def sign_in(self, page, password=PASSWORD):
        page.goto(server.dashboard_url + "/")
        page.wait_for("location.pathname === '/login.html' && document.readyState === 'complete'")
        page.type("#name", ADMIN)
        page.type("#password", password)
        page.click("#signin-button")

    def signed_in(self, width=1280, height=800, mobile=False):
        page = self.open_page(width, height, mobile)
        self.sign_in(page)
        page.wait_for("location.pathname === '/' && document.body.dataset.loaded === 'players'")
        return page

    def show(self, page, view):
        page.evaluate("location.hash = %s" % json.dumps("#" + view))
        page.wait_for("document.body.dataset.loaded === %s" % json.dumps(view))
        self.assertEqual(page.evaluate("document.getElementById('load-error').hidden"), True,
                         page.evaluate("document.getElementById('load-error').textContent"))

    def column(self, page, root, col):
        return page.evaluate("[...document.querySelectorAll(%s)].map((td) => td.textContent)"
                             % json.dumps("%s td[data-col='%s']" % (root, col)))


class SignInTest(DashboardCase):
    def test_a_wrong_password_is_refused_and_opens_nothing(self):
        page = self.open_page()
        self.sign_in(page, password="not the password at all")
        error = page.wait_for("!document.getElementById('signin-error').hidden && "
                              "document.getElementById('signin-error').textContent")
        self.assertEqual(error, "wrong name or password")
        self.assertEqual(page.evaluate("location.pathname"), "/login.html")
        self.assertEqual(page.evaluate("fetch('/api/session').then((r) => r.status)"), 401)
        self.assertEqual(page.evaluate("fetch('/api/funnel').then((r) => r.status)"), 401)

    def test_the_session_cookie_is_out_of_the_scripts_reach(self):
        page = self.signed_in()
        self.assertEqual(page.evaluate("document.cookie"), "")
        self.assertEqual(page.evaluate("fetch('/api/session').then((r) => r.status)"), 200)


class FunnelTest(DashboardCase):
    def test_the_funnel_shows_the_stores_numbers(self):
        expected = expected_funnel()
        self.assertGreaterEqual(len(expected), 2, "the game runs should have reached more than one level")
        page = self.signed_in()
        self.show(page, "funnel")
        table = "#funnel-table"
        self.assertEqual(self.column(page, table, "step"), [s["step"] for s in expected])
        for col, field in [("players", "players"), ("won", "won"), ("lost", "lost"),
                           ("playersWon", "playersWon"), ("stopped", "stoppedHere")]:
            self.assertEqual(self.column(page, table, col), [str(s[field]) for s in expected], col)
        self.assertEqual(self.column(page, table, "median"), [shown_seconds(s["medianSeconds"]) for s in expected])
        # The step most players stopped at is the one marked.
        worst = max(expected, key=lambda s: s["stoppedHere"])
        self.assertEqual(page.evaluate("[...document.querySelectorAll('#funnel-table tr.stop-row td:first-child')]"
                                       ".map((td) => td.textContent)"), [worst["step"]])

    def test_each_ab_cell_shows_its_players_and_their_funnel(self):
        page = self.signed_in()
        self.show(page, "abtest")
        for group in (1, 2):
            players = store_rows("SELECT COUNT(*) FROM players WHERE ab_test_id = 1 AND ab_test_group = ?", group)[0][0]
            cell = ".cell[data-group='%d']" % group
            pill = page.evaluate("document.querySelector(%s).textContent" % json.dumps(cell + " .pill"))
            self.assertRegex(pill, r"^%d players? " % players)
            funnel = expected_funnel("p.ab_test_id = 1 AND p.ab_test_group = %d" % group)
            self.assertEqual(self.column(page, cell, "step"), [s["step"] for s in funnel])
            self.assertEqual(self.column(page, cell, "won"), [str(s["won"]) for s in funnel])


class PlayerTextTest(DashboardCase):
    def test_markup_from_players_shows_as_text_and_never_runs(self):
        page = self.signed_in()
        self.show(page, "devices")
        models = self.column(page, "#devices-table", "model")
        self.assertIn(SCRIPT_MODEL, models)
        self.assertIn(IMG_MODEL, models)
        self.assertIn("DE", self.column(page, "#countries-table", "country"))
        self.show(page, "payments")
        receipts = self.column(page, "#payments-table", "receipt")
        self.assertIn(IMG_RECEIPT, receipts)
        self.assertIsNone(page.evaluate("window.__injected ?? null"))
        self.assertEqual(page.evaluate("document.querySelectorAll('main img, main script').length"), 0)


class ChangeTest(DashboardCase):
    def save_setting(self, page, key, fill):
        form = "form.setting[data-key='%s']" % key
        fill(form)
        page.click(form + " button[type=submit]")
        status = page.wait_for("(() => { const s = document.querySelector(%s).textContent;"
                               " return s !== 'Saving…' && s; })()" % json.dumps(form + " .form-status"))
        self.assertEqual(status, "Saved.", key)

    def test_changes_made_in_the_page_reach_the_next_handshake(self):
        page = self.signed_in()
        self.show(page, "settings")
        self.save_setting(page, "idfaAuthorizationInterval",
                          lambda form: page.type(form + " input", "7"))
        self.save_setting(page, "idfaAuthorizationWithCustomUi",
                          lambda form: page.click(form + " input.switch"))
        self.save_setting(page, "idfaAuthorizationDesc",
                          lambda form: page.type(form + " textarea", "Ads that fit you & your <game>."))
        self.save_setting(page, "qualitySetting",
                          lambda form: page.evaluate("(() => { const s = document.querySelector(%s);"
                                                     " s.value = '4'; s.dispatchEvent(new Event('change')); })()"
                                                     % json.dumps(form + " select")))
        self.save_setting(page, "minClientVersion", lambda form: page.type(form + " input", "3"))

        answer = server.initialize("handshake-after-change")
        settings = json.loads(answer["settings"])
        self.assertEqual(settings["idfaAuthorizationInterval"], 7)
        self.assertEqual(settings["idfaAuthorizationWithCustomUi"], True)
        self.assertEqual(settings["idfaAuthorizationDesc"], "Ads that fit you & your <game>.")
        self.assertEqual(int(answer["qualitySetting"]), 4)
        self.assertEqual(json.loads(answer["gameSettings"])["minClientVersion"], 3)

        # The real game, started again on a player's data, takes the new minimum and asks for an update
        # (the popup keeps it from playing on, so the run is a number of frames, not of matches).
        run = gm_harness.play(options.bumpa, server.client_config,
                              os.path.join(options.out, "work", "player-1"), 1, frames=900)
        gm_harness.finish([run])
        log = gm_harness.run_log(run.data_dir)
        self.assertIn("MinClientVersion: 3", log)
        self.assertIn("Content Opened: UpdateRequiredPopup", log)

        self.show(page, "audit")
        rows = page.evaluate("[...document.querySelectorAll('#audit-table tbody tr')]"
                             ".map((tr) => [...tr.cells].map((td) => td.textContent))")
        self.assertIn([ADMIN, "settings.idfaAuthorizationInterval", "3", "7"], [r[1:] for r in rows])

    def test_ab_shares_are_saved_from_the_page(self):
        page = self.signed_in()
        self.show(page, "abtest")
        page.type("#share-1", "3")
        page.click("#abtest-form button[type=submit]")
        self.assertEqual(page.wait_for("document.getElementById('abtest-status').textContent"), "Saved.")
        shares = page.evaluate("fetch('/api/abtest').then((r) => r.json()).then((b) => b.test.shares)")
        self.assertEqual(shares[0], 3)

    def test_a_change_without_the_csrf_token_is_refused(self):
        page = self.signed_in()
        before = page.evaluate("fetch('/api/settings').then((r) => r.json())")
        for headers in ({"Content-Type": "application/json"},
                        {"Content-Type": "application/json", "X-CSRF-Token": "forged"}):
            status = page.evaluate("fetch('/api/settings', {method: 'POST', headers: %s, body: JSON.stringify("
                                   "{key: 'idfaAuthorizationInterval', value: 999}), credentials: 'same-origin'})"
                                   ".then((r) => r.status)" % json.dumps(headers))
            self.assertEqual(status, 403, headers)
        self.assertEqual(page.evaluate("fetch('/api/settings').then((r) => r.json())"), before)


class ViewsTest(DashboardCase):
    def test_every_view_fits_both_screens(self):
        shots = os.path.join(options.out, "screenshots")
        os.makedirs(shots, exist_ok=True)
        for size, width, height, mobile in SIZES:
            with self.subTest(size=size):
                page = self.open_page(width, height, mobile)
                page.goto(server.dashboard_url + "/login.html")
                page.screenshot(os.path.join(shots, "login-%s.png" % size))
                self.assertEqual(page.refused(), [], "login")
                page = self.signed_in(width, height, mobile)
                for view in VIEWS:
                    self.show(page, view)
                    page.screenshot(os.path.join(shots, "%s-%s.png" % (view, size)))
                    self.assertEqual(page.refused(), [], view)
                    # Nothing sticks out sideways, no table hides columns behind a scroll bar, and no two
                    # cards lie on each other.
                    self.assertLessEqual(page.evaluate("document.documentElement.scrollWidth"), width, view)
                    self.assertEqual(page.evaluate("[...document.querySelectorAll('.view:not([hidden]) .table-wrap')]"
                                                   ".filter((w) => w.scrollWidth > w.clientWidth + 1).length"), 0, view)
                    overlaps = page.evaluate("""(() => {
                        const cards = [...document.querySelectorAll('.view:not([hidden]) .card')]
                            .map((c) => c.getBoundingClientRect()).filter((r) => r.width && r.height);
                        let n = 0;
                        for (let i = 0; i < cards.length; ++i)
                            for (let j = i + 1; j < cards.length; ++j) {
                                const a = cards[i], b = cards[j];
                                if (a.left < b.right - 1 && b.left < a.right - 1 && a.top < b.bottom - 1 && b.top < a.bottom - 1
                                    && !(a.left >= b.left && a.right <= b.right && a.top >= b.top && a.bottom <= b.bottom)
                                    && !(b.left >= a.left && b.right <= a.right && b.top >= a.top && b.bottom <= a.bottom)) ++n;
                            }
                        return n;
                    })()""")
                    self.assertEqual(overlaps, 0, view)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--gm-server", required=True)
    parser.add_argument("--bumpa", required=True)
    parser.add_argument("--out", required=True)
    options, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)
