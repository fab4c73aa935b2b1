// The sign-in form. It is one of the few files served without a session, so it imports nothing that
// needs one.
const form = document.getElementById("signin");
const error = document.getElementById("signin-error");
const button = document.getElementById("signin-button");

function showError(text) {
  error.textContent = text;
  error.hidden = false;
}

async function alreadySignedIn() {
  const answer = await fetch("/api/session", { credentials: "same-origin" });
  if (answer.ok) location.replace("/");
}

form.addEventListener("submit", async (event) => {
  event.preventDefault();
  const name = form.elements.name.value.trim();
  const password = form.elements.password.value;
  if (!name || !password) {
    showError("Enter your name and password.");
    return;
  }
  error.hidden = true;
  button.disabled = true;
  try {
    const answer = await fetch("/api/login", {
      method: "POST",
      credentials: "same-origin",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify({ name, password }),
    });
    if (answer.ok) {
      location.replace("/");
      return;
    }
    const body = await answer.json().catch(() => ({}));
    showError(body.error || `Sign-in failed (HTTP ${answer.status}).`);
    form.elements.password.select();
  } catch {
    showError("The server cannot be reached.");
  } finally {
    button.disabled = false;
  }
});

alreadySignedIn().catch(() => {});
