// Charts in the studio's colours, drawn by Chart.js (loaded before the modules as the Chart global).
// A canvas keeps one chart: drawing it again replaces the old one, which Chart.js must be told to free.
export const colours = {
  coral: "#ff5d73",
  sun: "#ffb020",
  mint: "#22c3a6",
  sky: "#3d8bff",
  grape: "#8b5cf6",
  ink: "#1f2440",
  muted: "#6b7290",
  line: "#e4e7f2",
};
const cycle = [colours.sky, colours.coral, colours.mint, colours.sun, colours.grape, "#f472b6", "#14b8a6", "#a3a3c2"];

const charts = new Map();

function setDefaults() {
  const Chart = window.Chart;
  Chart.defaults.font.family = getComputedStyle(document.body).fontFamily;
  Chart.defaults.font.size = 12;
  Chart.defaults.color = colours.muted;
  Chart.defaults.borderColor = colours.line;
  Chart.defaults.maintainAspectRatio = false;
  Chart.defaults.plugins.legend.labels.usePointStyle = true;
  Chart.defaults.plugins.legend.labels.boxWidth = 8;
  Chart.defaults.plugins.legend.labels.boxHeight = 8;
  // The page is read in screenshots and on phones: no motion to wait for.
  Chart.defaults.animation = false;
}
let defaultsSet = false;

function draw(canvasId, config) {
  if (!window.Chart) return null;
  if (!defaultsSet) {
    setDefaults();
    defaultsSet = true;
  }
  const old = charts.get(canvasId);
  if (old) old.destroy();
  const chart = new window.Chart(document.getElementById(canvasId), config);
  charts.set(canvasId, chart);
  return chart;
}

function axes(stacked, yTitle) {
  return {
    x: { stacked, grid: { display: false }, ticks: { maxRotation: 0, autoSkipPadding: 12 } },
    y: { stacked, beginAtZero: true, ticks: { precision: 0 }, title: { display: Boolean(yTitle), text: yTitle } },
  };
}

/// Series over the same labels: [{label, data, colour, type: "bar" | "line"}].
export function series(canvasId, labels, sets, { stacked = false, yTitle } = {}) {
  return draw(canvasId, {
    type: "bar",
    data: {
      labels,
      datasets: sets.map((s, i) => {
        const colour = s.colour || cycle[i % cycle.length];
        const line = s.type === "line";
        return {
          type: s.type || "bar",
          label: s.label,
          data: s.data,
          backgroundColor: line ? colour + "33" : colour,
          borderColor: colour,
          borderWidth: line ? 2.5 : 0,
          borderRadius: line ? 0 : 6,
          pointRadius: line ? 2 : 0,
          tension: 0.3,
          // Never swings below zero or above the points between two days.
          cubicInterpolationMode: "monotone",
          fill: line && s.fill,
          maxBarThickness: 28,
          order: line ? 0 : 1,
        };
      }),
    },
    options: { scales: axes(stacked, yTitle), interaction: { mode: "index", intersect: false } },
  });
}

/// One bar per item, lying down so long names (device models) stay readable.
export function bars(canvasId, labels, values, label) {
  return draw(canvasId, {
    type: "bar",
    data: { labels, datasets: [{ label, data: values, backgroundColor: labels.map((_, i) => cycle[i % cycle.length]), borderRadius: 6, maxBarThickness: 22 }] },
    options: {
      indexAxis: "y",
      plugins: { legend: { display: false } },
      scales: { x: { beginAtZero: true, ticks: { precision: 0 } }, y: { grid: { display: false }, ticks: { autoSkip: false } } },
    },
  });
}

/// Chart.js draws labels on the canvas as plain text, but a long one would squash the chart.
export function shortLabel(text, max = window.innerWidth < 760 ? 14 : 24) {
  return text.length > max ? text.slice(0, max - 1) + "…" : text;
}
