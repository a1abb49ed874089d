'use strict';
const { test, describe, beforeEach, afterEach } = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const electron = require('electron');
const { createContext } = require('../../app/core/context');
const { createLogFile, logFiles } = require('../../app/core/log-file');
const { bundleRequest } = require('../../app/diagnostics/bundle');
const { testContext } = require('../support/context');

let dir;
beforeEach(() => { dir = fs.mkdtempSync(path.join(os.tmpdir(), 'quorlin-diag-')); });
afterEach(() => fs.rmSync(dir, { recursive: true, force: true }));

function put(file, text, mtime) {
  fs.mkdirSync(path.dirname(file), { recursive: true });
  fs.writeFileSync(file, text);
  if (mtime) fs.utimesSync(file, mtime, mtime);
}

const read = (file) => fs.readFileSync(file, 'utf8');

describe("the launcher's log file", () => {
  test('rotates at the first line, keeping this run and the four before it', () => {
    const logs = path.join(dir, 'logs');
    const files = logFiles(logs);
    files.forEach((file, n) => put(file, `run ${n}`));
    const log = createLogFile(logs);
    assert.deepEqual(files.map(read), ['run 0', 'run 1', 'run 2', 'run 3', 'run 4'], 'nothing moves before a line is written');
    log.write('ilk satır');
    assert.deepEqual(files.slice(1).map(read), ['run 0', 'run 1', 'run 2', 'run 3']);
  });

  test('keeps the lines in order until its size limit, then ends with a line that says so; never throws', async () => {
    const log = createLogFile(path.join(dir, 'logs'), { maxBytes: 600, now: () => new Date(0) });
    for (let n = 0; n < 40; n++) log.write(`[Quorlin] satır ${n}`);
    await log.flush();
    const text = read(logFiles(path.join(dir, 'logs'))[0]);
    const lines = text.split('\r\n').filter(Boolean);
    assert.ok(Buffer.byteLength(text) <= 600, text);
    assert.deepEqual(lines.slice(0, -1), lines.slice(0, -1).map((_, n) => `1970-01-01T00:00:00.000Z [Quorlin] satır ${n}`));
    assert.match(lines.at(-1), /Kayıt dosyası boyut sınırına ulaştı/);
    put(path.join(dir, 'file'), '');
    const broken = createLogFile(path.join(dir, 'file', 'logs'));
    assert.doesNotThrow(() => broken.write('x'));
  });

  test("every line the context logs goes to the file as it goes to the page", async () => {
    const ctx = createContext({ env: { APPDATA: dir }, home: dir });
    ctx.page.attach({ isDestroyed: () => false, webContents: { isDestroyed: () => false, send: () => {} } });
    ctx.log('[Quorlin] Ayşe oynuyor');
    ctx.page.refused('[Quorlin] HATA: reddedildi');
    await ctx.logFile.flush();
    assert.match(read(path.join(dir, '.quorlin', 'logs', 'launcher.log')), /Z \[Quorlin\] Ayşe oynuyor\r\n.*Z \[Quorlin\] HATA: reddedildi\r\n$/);
  });
});

describe('the diagnostics bundle', () => {
  const USER = 'Ayşe Yılmaz';
  const HOME = `C:\\Users\\${USER}`;
  const SECRETS = { mcToken: 'MCTOKEN-4f9a2c7e51', refresh: 'M.C532_BAY.0.U.-Cq5refreshSecret0123456789', xuid: '2535405290012345' };
  const EMAIL = 'ayse.yilmaz@example.com.tr';

  // A launcher world that holds every secret somewhere the bundle reads, and some it must not read.
  function plantedWorld() {
    const ctx = testContext({ dir, settings: { launcherPath: `${HOME}\\Desktop\\Minecraft Launcher.lnk`, lastFabric: { loader: '0.19.5', installer: '1.1.0' } } });
    ctx.auth = { account: { name: 'Ayse_42', uuid: '069a79f444e94726a5befca90e38aaf5', ...SECRETS } };
    const { BASE, GAME_DIR, SERVER_DIR, RUNTIME_DIR } = ctx.paths;
    const now = Date.now();
    put(path.join(BASE, 'account.dat'), JSON.stringify(ctx.auth.account));
    put(path.join(BASE, 'logs', 'launcher.log'), `[Quorlin] Java: ${HOME}\\AppData\\Roaming\\.quorlin\\runtime\\bin\\java.exe\n[Quorlin] Giriş: ${EMAIL}\n`);
    put(path.join(BASE, 'logs', 'launcher.1.log'), `[Quorlin] token ${SECRETS.mcToken} yenilendi, refresh ${SECRETS.refresh}\n`);
    put(path.join(SERVER_DIR, 'logs', 'latest.log'), `[Server thread/INFO]: Starting Minecraft server in /home/${USER}/server\n`);
    put(path.join(GAME_DIR, 'crash-reports', 'crash-2026-01-30_10.00.00-client.txt'),
      `Description: Rendering\nJVM Flags: --accessToken ${SECRETS.mcToken} --xuid ${SECRETS.xuid}\n"C:\\\\Users\\\\${USER}\\\\x"\n`, new Date(now - 2 * 86400e3));
    put(path.join(GAME_DIR, 'hs_err_pid77.log'), `Environment Variables:\nUSERNAME=${USER}\nUSERPROFILE=${HOME}\nauth=eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiJ4In0.c2lnbmF0dXJl\n`, new Date(now - 3 * 86400e3));
    put(path.join(SERVER_DIR, 'crash-reports', 'crash-2026-01-01_10.00.00-server.txt'), 'an old crash', new Date(now - 8 * 86400e3));
    put(path.join(GAME_DIR, 'mods', 'sodium.jar'), 'x'.repeat(2048));
    put(path.join(RUNTIME_DIR, 'jdk-25', 'release'), 'IMPLEMENTOR="Eclipse Adoptium"\nJAVA_VERSION="25.0.1"\n');
    put(path.join(RUNTIME_DIR, 'jdk-25', 'bin', 'java'), '');
    return ctx;
  }

  // { name: text } of every entry, read by Python's zipfile.
  const unzip = (file) => JSON.parse(execFileSync('python3', ['-c',
    'import sys, json, zipfile\nz = zipfile.ZipFile(sys.argv[1])\nprint(json.dumps({n: z.read(n).decode("utf-8") for n in z.namelist()}))', file]));

  test('goes to the Desktop, else to Downloads, and shows in Explorer, with every log and report and not one secret; a failure leaves no file behind and says why', async () => {
    const ctx = plantedWorld();
    electron.testing.reset();
    electron.testing.paths = { desktop: path.join(dir, 'Masaüstü'), downloads: path.join(dir, 'İndirilenler') };
    fs.mkdirSync(electron.testing.paths.desktop);
    const { ok, file } = await bundleRequest(ctx, electron);
    assert.deepEqual([ok, path.dirname(file), electron.testing.calls.showItemInFolder], [true, electron.testing.paths.desktop, [file]]);
    assert.match(path.basename(file), /^quorlin-tanilama-\d{4}-\d{2}-\d{2}_\d{2}-\d{2}-\d{2}\.zip$/);
    const entries = unzip(file);
    assert.deepEqual(Object.keys(entries).sort(), ['ayarlar.json', 'launcher/launcher.1.log', 'launcher/launcher.log', 'oyun/crash-reports/crash-2026-01-30_10.00.00-client.txt',
      'oyun/hs_err_pid77.log', 'sistem.txt', 'sunucu/latest.log', 'surumler.txt']);
    const all = Object.values(entries).join('\n');
    for (const secret of [...Object.values(SECRETS), EMAIL, USER, 'Ayşe', 'eyJhbGciOiJIUzI1NiJ9']) assert.ok(!all.includes(secret), `${secret} is in the bundle`);
    assert.match(entries['launcher/launcher.log'], /C:\\Users\\<kullanıcı>\\AppData.*\n.*Giriş: <e-posta>/);
    assert.match(entries['oyun/hs_err_pid77.log'], /USERNAME=<kullanıcı>\nUSERPROFILE=C:\\Users\\<kullanıcı>\n/);
    assert.match(entries['surumler.txt'], /Oyun modları: sodium\.jar \(2 KB\)[\s\S]*jdk-25.bin.java — 25\.0\.1/);
    assert.match(entries['ayarlar.json'], /"launcherPath": "C:\\\\Users\\\\<kullanıcı>\\\\Desktop/);
    electron.testing.paths = { downloads: path.join(dir, 'İndirilenler') };
    fs.mkdirSync(electron.testing.paths.downloads);
    assert.equal(path.dirname((await bundleRequest(ctx, electron)).file), electron.testing.paths.downloads);
    ctx.settings.broken = 10n; // the settings cannot be written out half way through
    const answer = await bundleRequest(ctx, electron);
    assert.deepEqual([answer.ok, answer.error.startsWith('Tanılama paketi yazılamadı: '), fs.readdirSync(electron.testing.paths.downloads).length], [false, true, 1]);
  });
});
