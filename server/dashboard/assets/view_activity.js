// Players and sessions per day.
import { get } from "./api.js";
import { series, colours } from "./charts.js";
import { clear, count, duration, shortDay, statCard } from "./dom.js";

const sum = (days, field) => days.reduce((total, d) => total + d[field], 0);

export async function showPlayers(days) {
  const data = await get(`/api/players?days=${days}`);
  const last = data.days[data.days.length - 1] || { new: 0, active: 0 };
  clear(document.getElementById("players-stats")).append(
    statCard("Players in all", count(data.total)),
    statCard(`New in ${days} days`, count(sum(data.days, "new"))),
    statCard("Active today", count(last.active)),
    statCard("New today", count(last.new)),
  );
  series("players-chart", data.days.map((d) => shortDay(d.day)), [
    { label: "New", data: data.days.map((d) => d.new), colour: colours.coral },
    { label: "Active", data: data.days.map((d) => d.active), colour: colours.sky, type: "line" },
  ]);
}

export async function showSessions(days) {
  const data = await get(`/api/sessions?days=${days}`);
  const sessions = sum(data.days, "sessions");
  const seconds = sum(data.days, "playSeconds");
  clear(document.getElementById("sessions-stats")).append(
    statCard(`Sessions in ${days} days`, count(sessions)),
    statCard("Play time", duration(seconds)),
    statCard("Average session", sessions ? duration(seconds / sessions) : "—"),
  );
  const labels = data.days.map((d) => shortDay(d.day));
  series("sessions-chart", labels, [
    { label: "Sessions", data: data.days.map((d) => d.sessions), colour: colours.mint },
    { label: "Players", data: data.days.map((d) => d.players), colour: colours.grape, type: "line" },
  ]);
  const minutes = (seconds) => Math.round(seconds / 6) / 10;
  series("playtime-chart", labels, [
    { label: "Minutes played", data: data.days.map((d) => minutes(d.playSeconds)), colour: colours.sun },
    { label: "Minutes per session", data: data.days.map((d) => minutes(d.averageSeconds)), colour: colours.sky, type: "line" },
  ], { yTitle: "minutes" });
}
