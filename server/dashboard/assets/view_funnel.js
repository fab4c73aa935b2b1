// The level funnel, and the A/B cells side by side with a funnel each.
import { get, post } from "./api.js";
import { series, colours } from "./charts.js";
import { clear, count, duration, el, percent, players, statCard, table } from "./dom.js";

/// The step where the most players stopped (ties: the earliest), or null when nobody stopped.
function worstStop(steps) {
  let worst = null;
  for (const s of steps) if (s.stoppedHere > 0 && (!worst || s.stoppedHere > worst.stoppedHere)) worst = s;
  return worst;
}

function funnelTable(steps, compact) {
  const first = steps.length ? steps[0].players : 0;
  const worst = worstStop(steps);
  const columns = [
    { key: "step", title: "Step", value: (s) => s.step },
    { key: "players", title: "Players", num: true, value: (s) => count(s.players) },
    { key: "won", title: "Won", num: true, value: (s) => count(s.won) },
    { key: "lost", title: "Lost", num: true, value: (s) => count(s.lost) },
    { key: "median", title: "Median time", num: true, value: (s) => duration(s.medianSeconds) },
    { key: "stopped", title: "Stopped here", num: true, value: (s) => count(s.stoppedHere) },
  ];
  if (!compact) {
    columns.splice(4, 0, { key: "playersWon", title: "Players won", num: true, value: (s) => count(s.playersWon) });
    columns.push({ key: "reached", title: "Of first", num: true, value: (s) => percent(s.players, first) });
  }
  return table(columns, steps, {
    empty: "No level was played yet.",
    rowClass: (s) => (s === worst ? "stop-row" : undefined),
  });
}

export async function showFunnel() {
  const { steps } = await get("/api/funnel");
  const worst = worstStop(steps);
  const runs = steps.reduce((n, s) => n + s.won + s.lost, 0);
  const won = steps.reduce((n, s) => n + s.won, 0);
  clear(document.getElementById("funnel-stats")).append(
    statCard("Levels reached", count(steps.length)),
    statCard("Runs", count(runs), `${percent(won, runs)} won`),
    statCard("Most stop at", worst ? worst.step : "—", worst ? players(worst.stoppedHere) : undefined),
  );
  series("funnel-chart", steps.map((s) => s.step), [
    { label: "Players", data: steps.map((s) => s.players), colour: colours.sky, type: "line" },
    { label: "Runs won", data: steps.map((s) => s.won), colour: colours.mint },
    { label: "Runs lost", data: steps.map((s) => s.lost), colour: colours.coral },
    { label: "Stopped here", data: steps.map((s) => s.stoppedHere), colour: colours.sun },
  ]);
  clear(document.getElementById("funnel-table")).append(funnelTable(steps, false));
}

function shareForm(test) {
  const form = document.getElementById("abtest-form");
  const inputs = clear(document.getElementById("abtest-shares"));
  const status = document.getElementById("abtest-status");
  status.textContent = "";
  test.shares.forEach((share, i) => {
    const id = `share-${i + 1}`;
    inputs.append(el("div", { class: "share" }, [
      el("label", { for: id, text: `Cell ${i + 1}` }),
      el("input", { id, type: "number", min: 0, max: 1000, step: 1, required: true, value: share, inputmode: "numeric" }),
    ]));
  });
  form.hidden = false;
  form.onsubmit = async (event) => {
    event.preventDefault();
    status.className = "form-status";
    const fields = [...inputs.querySelectorAll("input")];
    const bad = fields.find((f) => !f.checkValidity() || f.value === "");
    if (bad) {
      status.classList.add("form-error");
      status.textContent = `${bad.labels[0].textContent}: a whole number from 0 to 1000.`;
      return;
    }
    const shares = fields.map((f) => Number(f.value));
    if (!shares.some((s) => s > 0)) {
      status.classList.add("form-error");
      status.textContent = "At least one cell needs a share above 0.";
      return;
    }
    try {
      await post("/api/abtest", { shares });
      status.classList.add("form-ok");
      status.textContent = "Saved.";
    } catch (error) {
      status.classList.add("form-error");
      status.textContent = error.message;
    }
  };
}

export async function showAbTest() {
  const data = await get("/api/abtest");
  const summary = clear(document.getElementById("abtest-summary"));
  const cells = clear(document.getElementById("abtest-cells"));
  if (!data.test) {
    summary.append(el("h2", { text: "A/B test" }), el("p", { class: "empty", text: "No A/B test is running." }));
    document.getElementById("abtest-form").hidden = true;
    return;
  }
  const total = data.cells.reduce((n, c) => n + c.players, 0);
  const shareSum = data.test.shares.reduce((a, b) => a + b, 0);
  summary.append(
    el("h2", { text: `A/B test ${data.test.id}` }),
    el("p", { class: "hint", text: `${data.test.groups} cells, ${players(total)} in them.` }),
  );
  for (const cell of data.cells) {
    const share = data.test.shares[cell.group - 1] ?? 0;
    cells.append(el("div", { class: "card cell", "data-group": cell.group }, [
      el("div", { class: "cell-head" }, [
        el("h3", { text: `Cell ${cell.group}` }),
        el("span", { class: "pill", text: `${players(cell.players)} · ${percent(cell.players, total)}` }),
      ]),
      el("p", { class: "hint", text: `Share of new players: ${share} (${percent(share, shareSum)})` }),
      el("div", { class: "table-wrap" }, [funnelTable(cell.funnel, true)]),
    ]));
  }
  shareForm(data.test);
}
