// The page folder served by a plain static server on 127.0.0.1, with no headers of isolation (a
// static host's), for the page benchmarks.
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';

const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css',
                '.wasm': 'application/wasm' };

// Serves `folder` on a free port; resolves to the server and the folder's address.
export async function serveFolder(folder) {
  const server = http.createServer((request, response) => {
    const name = new URL(request.url, 'http://127.0.0.1').pathname.slice(1) || 'index.html';
    fs.readFile(path.join(folder, path.basename(name)), (error, data) => {
      if (error) return response.writeHead(404).end();
      return response.writeHead(200, { 'Content-Type': types[path.extname(name)] || 'application/octet-stream',
                                       'Content-Length': data.length }).end(data);
    });
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return { server, address: `http://127.0.0.1:${server.address().port}/` };
}
