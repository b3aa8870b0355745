// Account set-up methods of the fake agent: server search per domain, connection tests that check
// the referenced secret against seeded credentials, OAuth sign-ins with scripted addresses, the
// vacation responder, POP3 relay statuses, the inventory question and iCloud's DAV credentials.
//
// Script members (under "page"):
//   "credentials": {username: password}          what a connection test accepts
//   "discovery":   {domain: answer}              what discoverMailSettings answers (else null)
//   "ewsDiscovery":{domain: answer}              what discoverEwsEndpoint answers (else null)
//   "mechanisms":  {imapHost: [mechanism, ...]}  readImapAuthMechanisms (default PLAIN, LOGIN)
//   "oauth":       {provider: address}           the address a sign-in answers (a token is issued)
//   "oauthProviders": [id, ...]                  what oauthProviders answers (default [])
//   "vacation":    {accountId: responder}        stored responders; "vacationUnsupported": [field, ...]
//   "pop3":        {accountId: status}           what pop3RelayStatuses answers
//   "knownElsewhere": true                       inventoryKnownElsewhere
//   "tolvaren":    {configs: [config, ...], statuses: {campaignId: status}, passReads: n}  migration
//                  campaigns; a start makes a campaign running with a pass every 15 min, a run adds a
//                  pass; with passReads, a start begins the first pass, shown as cycling until that
//                  many status reads have passed
//   "inventory":   {state, pairCode}             inventory status (default off) and the code a pair accepts
//   "credentialSync": {state, recoveryKey}       password synchronisation; enable answers that key
//   "pairing":     {steps: [state, ...], code, incoming: [request, ...]}  device linking: each poll
//                  takes the next step; a claimed incoming request gets `code` at the next read
// Hosts ending in ".invalid" are unreachable.
// Control (not logged): fakePairingIncoming {requests} adds incoming device-linking requests.

class Refusal extends Error {}

const clone = (v) => (v === undefined ? undefined : JSON.parse(JSON.stringify(v)));
const domainOf = (email) => String(email ?? '').split('@').pop().trim().toLowerCase();

/** The handlers over the page agent's secrets ({issue(value) -> ref, value(ref)}). */
export function accountsHandlers(seed, secrets) {
  const credentials = { ...(seed.credentials ?? {}) };
  const vacation = clone(seed.vacation) ?? {};
  const unsupported = seed.vacationUnsupported ?? [];

  const tolvaren = { configs: clone(seed.tolvaren?.configs) ?? [], statuses: clone(seed.tolvaren?.statuses) ?? {} };
  const statusOf = (campaignId) => (tolvaren.statuses[campaignId] ??= { running: false, lastErrorName: null, history: [], intervalMinutes: 15, cycling: false });
  // Status reads left before a first pass that is running ends, by campaign.
  const passing = new Map();
  const pass = (s) => s.history.push({ finishedAt: new Date().toISOString(), volets: [{ volet: 'mail', status: 'ok', copied: 3, updated: 0, failed: 0, notCopied: 0 }] });

  const inventory = { state: seed.inventory?.state ?? 'off', lastSyncAt: null, needsCredentials: [], conflicts: [] };
  const credentialSync = { state: seed.credentialSync?.state ?? 'off', lastSyncAt: null, error: null };
  const pairing = { steps: [...(seed.pairing?.steps ?? [])], outgoing: null, incoming: clone(seed.pairing?.incoming) ?? [] };

  const check = ({ username, passwordSecretRef, tokenSecretRef, endpoints }) => {
    const hosts = [endpoints?.imapHost, endpoints?.smtpHost].map(String);
    if (hosts.some((h) => h.endsWith('.invalid'))) return { ok: false, errorKind: 'host-unreachable' };
    if (tokenSecretRef) return secrets.value(tokenSecretRef) === undefined ? { ok: false, errorKind: 'auth-failed' } : { ok: true };
    const typed = secrets.value(passwordSecretRef);
    if (typed === undefined) throw new Refusal(`secret introuvable : ${passwordSecretRef}`);
    return credentials[username] !== undefined && credentials[username] === typed ? { ok: true } : { ok: false, errorKind: 'auth-failed' };
  };

  return {
    Refusal,
    control: {
      fakePairingIncoming: ({ requests = [] }) => void pairing.incoming.push(...clone(requests)),
    },
    handlers: {
      discoverMailSettings: ({ email }) => clone(seed.discovery?.[domainOf(email)]) ?? null,
      discoverEwsEndpoint: ({ email }) => clone(seed.ewsDiscovery?.[domainOf(email)]) ?? null,
      testConnection: (p) => {
        const r = check(p);
        return { imap: r, smtp: r };
      },
      testEwsConnection: (p) => {
        let host = '';
        try {
          host = new URL(p.ewsUrl).hostname;
        } catch {
          throw new Refusal('adresse EWS illisible');
        }
        return check({ ...p, endpoints: { imapHost: host, smtpHost: host } });
      },
      readImapAuthMechanisms: ({ endpoints }) => ({ ok: true, mechanisms: seed.mechanisms?.[endpoints?.imapHost] ?? ['PLAIN', 'LOGIN'] }),
      oauthProviders: () => seed.oauthProviders ?? [],
      oauthSignIn: ({ provider }) => {
        const email = seed.oauth?.[provider];
        if (email === undefined) throw new Refusal('connexion refusée');
        return { tokenSecretRef: secrets.issue(`jeton-${provider}`), email };
      },
      oauthDropMeetingResponse: () => ({ tokenSecretRef: secrets.issue('jeton-sans-agenda') }),
      getVacationResponder: ({ accountId }) => ({
        ok: true,
        responder: vacation[accountId] ?? { enabled: false, subject: '', message: '', days: 7 },
        ...(unsupported.length ? { unsupported } : {}),
      }),
      setVacationResponder: ({ accountId, responder }) => {
        vacation[accountId] = clone(responder);
        return { ok: true, responder: clone(responder), ...(unsupported.length ? { unsupported } : {}) };
      },
      pop3RelayStatuses: () => clone(seed.pop3) ?? {},
      inventoryKnownElsewhere: () => seed.knownElsewhere === true,
      tolvarenConfigList: () => clone(tolvaren.configs),
      tolvarenConfigSave: ({ campaignId, sourceAccountId, targetAccountId }) => {
        tolvaren.configs = tolvaren.configs.filter((c) => c.campaignId !== campaignId);
        tolvaren.configs.push({ campaignId, sourceAccountId, targetAccountId });
      },
      tolvarenConfigRemove: ({ campaignId }) => void (tolvaren.configs = tolvaren.configs.filter((c) => c.campaignId !== campaignId)),
      tolvarenStart: ({ campaignId }) => {
        const s = statusOf(campaignId);
        s.running = true;
        s.nextCycleAt = new Date(Date.now() + 15 * 60_000).toISOString();
        if (seed.tolvaren?.passReads > 0 && s.history.length === 0) {
          s.cycling = true;
          passing.set(campaignId, seed.tolvaren.passReads);
        }
      },
      tolvarenStop: ({ campaignId }) => {
        const s = statusOf(campaignId);
        s.running = false;
        delete s.nextCycleAt;
      },
      tolvarenRunNow: ({ campaignId }) => void pass(statusOf(campaignId)),
      tolvarenStatus: ({ campaignId }) => {
        const s = statusOf(campaignId);
        const left = passing.get(campaignId);
        if (left !== undefined && left <= 1) {
          passing.delete(campaignId);
          s.cycling = false;
          pass(s);
        } else if (left !== undefined) passing.set(campaignId, left - 1);
        return clone(s);
      },
      inventoryStatus: () => clone(inventory),
      inventoryEnable: () => void (inventory.state = 'ready'),
      inventoryDisable: () => void (inventory.state = 'off'),
      inventorySyncNow: () => void (inventory.lastSyncAt = new Date().toISOString()),
      inventoryPairingCode: () => 'ABCDEF',
      inventoryPair: ({ code }) => {
        if (code !== seed.inventory?.pairCode) throw new Refusal('code refusé');
        inventory.state = 'ready';
      },
      credentialSyncLiveStatus: () => clone(credentialSync),
      credentialSyncLiveEnable: () => {
        credentialSync.state = 'ready';
        return { recoveryKey: seed.credentialSync?.recoveryKey ?? 'CLE-SECOURS-0000' };
      },
      credentialSyncLiveRestore: ({ recoveryKey }) => {
        if (recoveryKey !== seed.credentialSync?.recoveryKey) throw new Refusal('clé refusée');
        credentialSync.state = 'ready';
      },
      credentialSyncLiveDisable: () => void (credentialSync.state = 'off'),
      devicePairingRequest: () => (pairing.outgoing = { state: 'waiting' }),
      devicePairingPoll: () => {
        const next = pairing.steps.shift();
        if (next) pairing.outgoing = next === 'confirm' ? { state: next, code: seed.pairing?.code ?? '123456' } : { state: next };
        return pairing.outgoing;
      },
      devicePairingCancel: () => void (pairing.outgoing = null),
      devicePairingIncoming: () => {
        for (const r of pairing.incoming) if (r.claimed && !r.code && r.claimedBefore) r.code = seed.pairing?.code ?? '123456';
        for (const r of pairing.incoming) if (r.claimed) r.claimedBefore = true;
        return pairing.incoming.map(({ claimedBefore, ...r }) => clone(r));
      },
      devicePairingClaim: ({ id }) => void pairing.incoming.filter((r) => r.id === id).forEach((r) => (r.claimed = true)),
      devicePairingApprove: ({ id }) => void (pairing.incoming = pairing.incoming.filter((r) => r.id !== id)),
      devicePairingRefuse: ({ id }) => void (pairing.incoming = pairing.incoming.filter((r) => r.id !== id)),
      icloudDavCredentials: () => ({
        credentialsSecretRef: secrets.issue('icloud-dav'),
        servers: { contacts: 'https://contacts.icloud.com', calendar: 'https://caldav.icloud.com' },
      }),
    },
  };
}
