#!/usr/bin/env python3
"""Writes the sample bills of the import tests (run again after changing a sample)."""
import io
import zipfile

HERE = __file__.rsplit('/', 1)[0] if '/' in __file__ else '.'


def write(name, text, encoding, bom=b''):
    with open(f'{HERE}/{name}', 'wb') as f:
        f.write(bom + text.replace('\n', '\r\n').encode(encoding))


ALIPAY_WEB = """支付宝交易记录明细查询
账号:[shop@example.com]
起始日期:[2024-01-01 00:00:00]    终止日期:[2024-02-01 00:00:00]
---------------------------------交易记录明细列表------------------------------------
交易号                  ,商家订单号               ,交易创建时间              ,付款时间                ,最近修改时间              ,交易来源地     ,类型              ,交易对方            ,商品名称                ,金额（元）   ,收/支     ,交易状态    ,服务费（元）   ,成功退款（元）  ,备注                  ,资金状态     ,
2024010522001100001     ,T20240105001            ,2024-01-05 09:12:30 ,2024-01-05 09:12:31 ,2024-01-05 09:12:31 ,其他            ,即时到账交易    ,鲜果批发行          ,进货：苹果两箱          ,320.00       ,支出      ,交易成功    ,0.00           ,0.00            ,                      ,已支出       ,
2024010622001100002     ,                        ,2024-01-06 15:00:02 ,2024-01-06 15:00:05 ,2024-01-06 15:00:05 ,其他            ,即时到账交易    ,张三                ,水果礼盒                ,88.00        ,收入      ,交易成功    ,0.00           ,0.00            ,老客户                ,已收入       ,
2024010722001100003     ,T20240107001            ,2024-01-07 10:00:00 ,                    ,2024-01-07 10:30:00 ,其他            ,支付宝担保交易  ,文具店              ,打印纸                  ,45.50        ,支出      ,交易关闭    ,0.00           ,0.00            ,                      ,             ,
2024010822001100004     ,                        ,2024-01-08 08:00:00 ,2024-01-08 08:00:00 ,2024-01-08 08:00:00 ,其他            ,即时到账交易    ,余额宝              ,转入余额宝              ,500.00       ,          ,交易成功    ,0.00           ,0.00            ,                      ,资金转移     ,
2024010922001100005     ,T20240109001            ,2024-01-09 11:11:11 ,2024-01-09 11:11:12 ,2024-01-12 09:00:00 ,其他            ,即时到账交易    ,包装材料厂          ,纸箱                    ,200.00       ,支出      ,交易成功    ,0.00           ,50.00           ,部分退货              ,已支出       ,
2024011022001100006     ,T20240110001            ,2024-01-10 14:00:00 ,2024-01-10 14:00:01 ,2024-01-11 10:00:00 ,其他            ,即时到账交易    ,五金店              ,螺丝刀                  ,30.00        ,支出      ,交易成功    ,0.00           ,30.00           ,                      ,已支出       ,
2024011022001100006_1   ,T20240110001            ,2024-01-11 10:00:00 ,2024-01-11 10:00:00 ,2024-01-11 10:00:00 ,其他            ,退款            ,五金店              ,退款-螺丝刀             ,30.00        ,          ,退款成功    ,0.00           ,0.00            ,                      ,已收入       ,
------------------------------------------------------------------------------------
共7笔记录
已收入:2笔,118.00元
待收入:0笔,0.00元
已支出:3笔,550.00元
待支出:0笔,0.00元
导出时间:[2024-02-01 10:00:00]    用户:shop@example.com
"""

ALIPAY_APP = """------------------------------------------------------------------------------------
导出信息：
姓名：某某
支付宝账户：shop@example.com
起始时间：[2024-03-01 00:00:00]    终止时间：[2024-03-31 23:59:59]
导出交易类型：[全部]
导出时间：[2024-04-01 10:00:00]
共5笔记录
收入：1笔 100.00元
支出：2笔 60.00元
不计收支：2笔 22.00元

特别提示：
1.本回单内容可表明支付宝受理了相关交易，不代表交易成功。
2.如需核对交易，请以交易对方的记录为准。
------------------------支付宝（中国）网络技术有限公司  电子客户回单------------------------
交易时间,交易分类,交易对方,对方账号,商品说明,收/支,金额,收/付款方式,交易状态,交易订单号,商家订单号,备注,
2024-03-02 10:00:00,餐饮美食,早餐店,ma***@x.com,豆浆油条,支出,12.00,余额宝,交易成功,20240302001\t,\t,\t,
2024-03-03 11:00:00,收入,李四,li***@x.com,转账收款,收入,100.00,,交易成功,20240303001\t,\t,货款,
2024-03-04 12:00:00,退款,早餐店,ma***@x.com,退款-豆浆油条,不计收支,12.00,余额宝,退款成功,20240302001_R1\t,\t,\t,
2024-03-05 13:00:00,投资理财,余额宝,,余额宝-自动转入,不计收支,10.00,,交易成功,20240305001\t,\t,\t,
2024-03-06 14:00:00,日用百货,超市,,纸巾,支出,48.00,花呗,交易关闭,20240306001\t,\t,\t,
"""

WECHAT_HEAD = [
    ['微信支付账单明细'],
    ['微信昵称：[小店]'],
    ['起始时间：[2024-05-01 00:00:00] 终止时间：[2024-05-31 23:59:59]'],
    ['导出类型：[全部]'],
    ['导出时间：[2024-06-01 09:00:00]'],
    [],
    ['共6笔记录'],
    ['收入：3笔 170.00元'],
    ['支出：2笔 35.50元'],
    ['中性交易：1笔 100.00元'],
    ['注：'],
    ['1. 充值/提现/理财通购买/零钱通存取/信用卡还款等交易，将计入中性交易'],
    ['----------------------微信支付账单明细列表--------------------'],
    ['交易时间', '交易类型', '交易对方', '商品', '收/支', '金额(元)', '支付方式', '当前状态', '交易单号', '商户单号', '备注'],
]
WECHAT_ROWS = [
    ['2024-05-02 08:30:00', '商户消费', '早餐铺', '包子,豆浆', '支出', '¥15.50', '零钱', '支付成功', '4200001234202405020001\t', '10001\t', '/'],
    ['2024-05-03 09:00:00', '二维码收款', '顾客A', '/', '收入', '¥120.00', '/', '已收钱', '100005000124050300001\t', '/', '/'],
    ['2024-05-04 10:00:00', '商户消费', '美团', '外卖', '支出', '¥20.00', '零钱', '已全额退款', '4200001234202405040001\t', '20001\t', '/'],
    ['2024-05-05 11:00:00', '美团-退款', '美团', '/', '收入', '¥20.00', '零钱', '已全额退款', '50300001234202405050001\t', '20001\t', '/'],
    ['2024-05-06 12:00:00', '零钱提现', '招商银行(1234)', '/', '/', '¥100.00', '零钱', '提现已到账', '23000012024050600001\t', '/', '服务费¥0.10'],
    ['2024-05-07 13:00:00', '转账', '朋友B', '/', '收入', '¥30.00', '/', '已退还', '1000050001202405070001\t', '/', '/'],
]


def csv_line(cells):
    out = []
    for c in cells:
        if any(ch in c for ch in ',"\n'):
            c = '"' + c.replace('"', '""') + '"'
        out.append(c)
    return ','.join(out)


def col_name(i):
    s = ''
    i += 1
    while i:
        i, r = divmod(i - 1, 26)
        s = chr(65 + r) + s
    return s


def esc(t):
    return t.replace('&', '&amp;').replace('<', '&lt;').replace('>', '&gt;')


def xlsx(name, rows, date_cells=()):
    """rows: list of lists; strings in rows[0..] become shared strings for the first 14 rows and
    inline strings after; (row, col) in date_cells hold an Excel serial with a date style."""
    shared = []
    sheet = ['<?xml version="1.0" encoding="UTF-8" standalone="yes"?>',
             '<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>']
    for r, row in enumerate(rows, start=1):
        cells = []
        for c, v in enumerate(row):
            ref = f'{col_name(c)}{r}'
            if (r, c) in date_cells:
                cells.append(f'<c r="{ref}" s="1"><v>{v}</v></c>')
            elif isinstance(v, (int, float)):
                cells.append(f'<c r="{ref}"><v>{v}</v></c>')
            elif v == '':
                continue
            elif r <= 14:
                if v not in shared:
                    shared.append(v)
                cells.append(f'<c r="{ref}" t="s"><v>{shared.index(v)}</v></c>')
            else:
                cells.append(f'<c r="{ref}" t="inlineStr"><is><t xml:space="preserve">{esc(v)}</t></is></c>')
        sheet.append(f'<row r="{r}">' + ''.join(cells) + '</row>')
    sheet.append('</sheetData></worksheet>')
    sst = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
           f'<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count="{len(shared)}" uniqueCount="{len(shared)}">'
           + ''.join(f'<si><t xml:space="preserve">{esc(s)}</t></si>' for s in shared) + '</sst>')
    styles = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
              '<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">'
              '<numFmts count="1"><numFmt numFmtId="164" formatCode="yyyy\\-mm\\-dd\\ hh:mm:ss"/></numFmts>'
              '<cellXfs count="2"><xf numFmtId="0"/><xf numFmtId="164" applyNumberFormat="1"/></cellXfs></styleSheet>')
    workbook = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
                '<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" '
                'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">'
                '<sheets><sheet name="账单" sheetId="1" r:id="rId1"/></sheets></workbook>')
    rels = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
            '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
            '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>'
            '<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/>'
            '<Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>'
            '</Relationships>')
    types = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
             '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
             '<Default Extension="xml" ContentType="application/xml"/></Types>')
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, 'w', zipfile.ZIP_DEFLATED) as z:
        z.writestr('[Content_Types].xml', types)
        z.writestr('xl/workbook.xml', workbook)
        z.writestr('xl/_rels/workbook.xml.rels', rels)
        z.writestr('xl/worksheets/sheet1.xml', '\n'.join(sheet))
        z.writestr('xl/sharedStrings.xml', sst)
        z.writestr('xl/styles.xml', styles)
    data = buf.getvalue()
    with open(f'{HERE}/{name}', 'wb') as f:
        f.write(data)
    return data


write('alipay-web.csv', ALIPAY_WEB, 'gb18030')
write('alipay-app.csv', ALIPAY_APP, 'gb18030')
write('wechat.csv', '\n'.join(csv_line(r) for r in WECHAT_HEAD + WECHAT_ROWS) + '\n', 'utf-8', b'\xef\xbb\xbf')

# The .xlsx bill: the first trade's time as a date serial (2024-05-02 08:30:00), the rest as text.
xrows = [list(r) for r in WECHAT_HEAD + WECHAT_ROWS]
xrows[14][0] = 45414.354166666664
data = xlsx('wechat.xlsx', xrows, date_cells={(15, 0)})
with open(f'{HERE}/damaged.xlsx', 'wb') as f:
    f.write(data[:len(data) * 2 // 3])

write('bank-gb18030.csv', """某某银行账户明细
账号,6222********1234
记账日期,金额,余额,对方户名,摘要,流水号
2024/07/01,"1,200.00",5200.00,某公司,货款,A001
2024/07/02,-300.00,4900.00,房东,"房租, 七月",A002
2024/07/03,0.00,4900.00,银行,结息,A003
""", 'gb18030')

write('plain-utf8.csv', """日期,收/支,金额,对方,说明
2024-08-01,收入,50,客户甲,零售
2024-08-01,收入,50,客户甲,零售
2024-08-02,支出,12.5,文具店,"笔, 本子"
""", 'utf-8')

write('bad-amount.csv', """日期,收/支,金额,对方,说明
2024-08-01,收入,50,客户甲,零售
2024-08-02,支出,十二元,文具店,笔
""", 'utf-8')

xlsx('bank.xlsx', [['交易日期', '金额', '对方', '摘要'],
                   [45505, 88.8, '客户乙', '零售'],
                   [45506, -20, '快递', '运费']], date_cells={(2, 0), (3, 0)})
