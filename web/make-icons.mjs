// Makes the app icons (web/icons/icon-192.png and icon-512.png) from the game's own art:
// the crosshair sprite over a band of the brick texture, drawn full-bleed so that the icons also serve
// as maskable ones (the crosshair stays inside the central circle every mask keeps).
// Run by hand after changing the art:   node web/make-icons.mjs
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { execFileSync } from 'node:child_process';
import { chromium } from 'playwright-core';

const here = path.dirname(fileURLToPath(import.meta.url));
const art = (rel) => 'data:image/png;base64,' + fs.readFileSync(path.join(here, '..', 'data', rel)).toString('base64');
const chromiumPath = process.env.CHROMIUM || execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim();

const browser = await chromium.launch({ executablePath: chromiumPath, headless: true });
try {
  const page = await browser.newPage();
  for (const size of [192, 512]) {
    const png = await page.evaluate(
      async ({ size, brick, crosshair }) => {
        const load = (src) =>
          new Promise((ok, fail) => {
            const i = new Image();
            i.onload = () => ok(i);
            i.onerror = fail;
            i.src = src;
          });
        const [wall, cross] = await Promise.all([load(brick), load(crosshair)]);
        const c = document.createElement('canvas');
        c.width = c.height = size;
        const g = c.getContext('2d');
        // The page's dark ground with a band of the brick wall across the middle, its texels
        // scaled whole (sharp, and a small file).
        g.fillStyle = '#101014';
        g.fillRect(0, 0, size, size);
        g.imageSmoothingEnabled = false;
        const tile = size / 4;
        for (let x = 0; x < size; x += tile) g.drawImage(wall, 0, 0, 128, 64, x, size / 2 - tile / 4, tile, tile / 2);
        g.fillStyle = 'rgba(16,16,20,0.45)';
        g.fillRect(0, 0, size, size);
        g.imageSmoothingEnabled = true;
        g.imageSmoothingQuality = 'high';
        // The beam's crosshair in the game's warm yellow, within the central 60%.
        const s = size * 0.6;
        const tint = document.createElement('canvas');
        tint.width = tint.height = s;
        const t = tint.getContext('2d');
        t.drawImage(cross, 0, 0, s, s);
        t.globalCompositeOperation = 'source-in';
        t.fillStyle = '#ffb02e';
        t.fillRect(0, 0, s, s);
        g.drawImage(tint, (size - s) / 2, (size - s) / 2);
        return c.toDataURL('image/png');
      },
      { size, brick: art('textures/brick.png'), crosshair: art('sprites/crosshair.png') },
    );
    const file = path.join(here, 'icons', `icon-${size}.png`);
    fs.writeFileSync(file, Buffer.from(png.split(',')[1], 'base64'));
    console.log(`${file}`);
  }
} finally {
  await browser.close();
}
