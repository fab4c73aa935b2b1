// The dashboard: one view at a time, picked by the address's #fragment, each loaded fresh when shown.
import { post, startSession } from "./api.js";
import { showAbTest, showFunnel } from "./view_funnel.js";
import { showDevices, showPayments } from "./view_payments.js";
import { showPlayers, showSessions } from "./view_activity.js";
import { showAudit, showSettings } from "./view_settings.js";

const views = {
  players: showPlayers,
  sessions: showSessions,
  funnel: showFunnel,
  abtest: showAbTest,
  payments: showPayments,
  devices: showDevices,
  settings: showSettings,
  audit: showAudit,
};

const daysPick = document.getElementById("days");
const loadError = document.getElementById("load-error");
let shownView = "";

function selectedView() {
  const name = location.hash.slice(1);
  return Object.hasOwn(views, name) ? name : "players";
}

async function show() {
  const name = selectedView();
  shownView = name;
  document.body.dataset.view = name;
  for (const link of document.querySelectorAll(".tabs a")) {
    if (link.dataset.view === name) link.setAttribute("aria-current", "page");
    else link.removeAttribute("aria-current");
  }
  for (const section of document.querySelectorAll(".view")) section.hidden = section.id !== `view-${name}`;
  document.body.dataset.loaded = "";
  loadError.hidden = true;
  try {
    await views[name](Number(daysPick.value));
  } catch (error) {
    if (error.status === 401) return;
    loadError.textContent = `Could not load this view: ${error.message}`;
    loadError.hidden = false;
  }
  // Tests and scripts wait for this before they read the view.
  if (shownView === name) document.body.dataset.loaded = name;
}

async function start() {
  let session;
  try {
    session = await startSession();
  } catch (error) {
    if (error.status !== 401) {
      loadError.textContent = `The server cannot be reached: ${error.message}`;
      loadError.hidden = false;
    }
    return;
  }
  document.getElementById("who").textContent = session.name;
  document.getElementById("signout").addEventListener("click", async () => {
    try {
      await post("/api/logout", {});
    } finally {
      location.replace("/login.html");
    }
  });
  daysPick.addEventListener("change", show);
  window.addEventListener("hashchange", show);
  await show();
}

start();
