// The dashboard's calls to the server. The CSRF token comes with the session and lives only in memory;
// every change carries it in the X-CSRF-Token header.
let csrfToken = "";

export class ApiError extends Error {
  constructor(status, message) {
    super(message);
    this.status = status;
  }
}

async function call(path, options) {
  const answer = await fetch(path, { credentials: "same-origin", ...options });
  if (answer.status === 401) {
    // The session ended (timed out, or signed out in another tab): back to the sign-in page.
    location.replace("/login.html");
    throw new ApiError(401, "signed out");
  }
  const body = await answer.json().catch(() => null);
  if (!answer.ok) {
    throw new ApiError(answer.status, (body && body.error) || `HTTP ${answer.status}`);
  }
  return body;
}

export async function startSession() {
  const session = await call("/api/session");
  csrfToken = session.csrfToken;
  return session;
}

export function get(path) {
  return call(path);
}

export function post(path, body) {
  return call(path, {
    method: "POST",
    headers: { "Content-Type": "application/json", "X-CSRF-Token": csrfToken },
    body: JSON.stringify(body),
  });
}
